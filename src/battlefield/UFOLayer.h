#pragma once
// Drops the two power-up carriers (double shot, bomb): each enters above the top edge in a random
// column, dips in, bounces back, then falls across the window and is removed below it unless caught.
// A carrier is in its array exactly while it is a child of the layer.
#include "engine/Layer.h"
#include "engine/ObjectArray.h"
#include "engine/Random.h"
#include "engine/Sprite.h"

class UFOLayer : public engine::Layer {
public:
    static engine::Ref<UFOLayer> create();
    bool init() override;
    // The battle's rules generator (a layer made on its own draws from the game's generator).
    void useGenerator(engine::Random& rules) { rules_ = &rules; }

    void AddMutiBullets(float dt);
    void AddBigBoomItem(float dt);
    void mutiBulletsMoveFinished(engine::Node* carrier);
    void bigBoomItemMoveFinished(engine::Node* carrier);
    void RemoveMutiBullets(engine::Sprite* carrier);
    void RemoveBigBoomItem(engine::Sprite* carrier);
    void createUFOZidanAnimation();
    void createUFOAnheiAnimation();

    engine::ObjectArray<engine::Sprite> mutiBulletsItems;
    engine::ObjectArray<engine::Sprite> bigBoomItems;

private:
    // The drop shared by both carriers.
    void drop(const char* frame, void (UFOLayer::*buildAnimation)(), const char* animationName,
              engine::ObjectArray<engine::Sprite>& items, void (UFOLayer::*fallFinished)(engine::Node*));

private:
    engine::Random* rules_ = &engine::gameRandom();
};
