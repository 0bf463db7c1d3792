#pragma once
// The power-up weapon: a silent burst of 101 volleys, one every 0.06 s, each of two bullets 46 points
// left and right of the plane's centre line, flying up at 2200 points/s.
// A bullet is in `bullets` exactly while it is a child of `bulletBatch`.
#include "engine/Layer.h"
#include "engine/ObjectArray.h"
#include "engine/Sprite.h"

class MutiBullets : public engine::Layer {
public:
    static engine::Ref<MutiBullets> create();
    bool init() override;

    // Starting during a burst keeps the burst's remaining count.
    void StartShoot(float delay);
    void StopShoot();
    void AddBullet(float dt);
    void bulletMoveFinished(engine::Node* bullet);
    // Null does nothing.
    void RemoveBullet(engine::Sprite* bullet);

    engine::BatchNode* bulletBatch = nullptr;
    // In each volley the left bullet comes before the right.
    engine::ObjectArray<engine::Sprite> bullets;
};
