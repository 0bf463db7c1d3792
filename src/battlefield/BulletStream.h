#pragma once
// What both bullet streams share: one batch node over the atlas texture holding every bullet in
// flight, the array of those bullets, the flight straight up out of the window, and the removal
// that keeps the two in step. A bullet is in `bullets` exactly while it is a child of `bulletBatch`.
#include "engine/Layer.h"
#include "engine/ObjectArray.h"
#include "engine/Sprite.h"

class BulletStream : public engine::Layer {
public:
    bool init() override;

    // End of a bullet's flight: removes it, if it is still in flight.
    void bulletMoveFinished(engine::Node* bullet);
    // The hit rules' way to consume a bullet; null, or a bullet no longer in flight, does nothing.
    void RemoveBullet(engine::Sprite* bullet);
    // RemoveBullet for each, in order, with one pass over the array and the batch however many
    // there are: the hit rules' spent bullets of a check.
    void RemoveBullets(const engine::ObjectArray<engine::Sprite>& spent);

    engine::BatchNode* bulletBatch = nullptr;
    engine::ObjectArray<engine::Sprite> bullets;

protected:
    // The plane picture to fire from (child tag 1 of the shared plane), or null when there is none.
    static engine::Node* planePicture();
    // A bullet of the atlas frame at `start`, added to the batch.
    engine::Ref<engine::Sprite> makeBullet(const char* frame, const engine::Vec2& start);
    // Sends the bullet up to just beyond the top edge in `duration` s, then appends it to `bullets`.
    void launch(engine::Sprite* bullet, double duration);
};
