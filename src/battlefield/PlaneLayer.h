#pragma once
// The layer that carries the player's fighter: flies it in, keeps it inside the window while the
// battle steers it, offers the reduced hit rectangle, explodes it and then leaves the scene.
// Also shows the short words that rise where a power-up carrier was caught.
#include "engine/Layer.h"
#include "engine/Sprite.h"

class PlaneLayer : public engine::Layer {
public:
    // Points sharedPlane at the new layer on success.
    static engine::Ref<PlaneLayer> create();
    bool init() override;
    ~PlaneLayer() override;

    engine::Sprite* getPlayerPlane() const { return playerPlane; }
    void MoveTo(engine::Vec2 pos);
    // The hit rectangle, in the battle's space: 30 points in from each side, starting 70 points
    // above the picture's bottom.
    engine::Rect getBoundingBox() const override;
    void PlayerAnimation();
    void PlayerBlowup(engine::Sprite* plane);
    void removePlane(engine::Node* node, void* data);
    void addJumpWord1(engine::Vec2 pos);
    void addJumpWord2(engine::Vec2 pos);
    void word1Finished(engine::Node* word);
    void word2Finished(engine::Node* word);

    // The most recently created plane layer (the bullet streams aim from it); cleared only when
    // that layer is destroyed, so it never dangles.
    static PlaneLayer* sharedPlane;

    engine::Sprite* playerPlane = nullptr;
    bool isAlive = false;

private:
    // Stopped when the plane explodes, so that neither the flight frames nor a blink hide the
    // explosion. The entry move goes on.
    engine::Ref<engine::Action> flightAction;
    engine::Ref<engine::Action> blinkAction;
};
