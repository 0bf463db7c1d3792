#pragma once
// The player's standard weapon: while firing is on, a bullet leaves the plane's nose every 0.08 s
// and flies up out of the window at 2500 points/s, with a looping firing sound.
// A bullet is in `bullets` exactly while it is a child of `bulletBatch`.
#include "engine/Layer.h"
#include "engine/ObjectArray.h"
#include "engine/Sprite.h"

class BulletLayer : public engine::Layer {
public:
    static engine::Ref<BulletLayer> create();
    bool init() override;

    void StartShoot(float delay);
    void StopShoot();
    void AddBullet(float dt);
    void bulletMoveFinished(engine::Node* bullet);
    // The hit rules' way to consume a bullet; null does nothing.
    void RemoveBullet(engine::Sprite* bullet);

    engine::BatchNode* bulletBatch = nullptr;
    // Id of the looping firing sound started by the last StartShoot (0: none playing).
    unsigned int shootSoundId = 0;
    engine::ObjectArray<engine::Sprite> bullets;
};
