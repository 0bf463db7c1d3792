#pragma once
// The endless starfield under every battle: two stacked copies of the background and two of the
// star picture, slid downwards (the stars twice as fast) and wrapped back to the top once a copy
// has left the window. The pace follows GameData::scrollStep.
#include "engine/Layer.h"
#include "engine/ObjectArray.h"
#include "engine/Sprite.h"

class GameScene : public engine::Layer {
public:
    static engine::Ref<GameScene> create();
    bool init() override;

    void start();
    void initBackground();
    // The scroll step, a timer every 0.01 s (so once a frame: the pace is counted per step).
    void backgroundMove(float dt);
    void movingBackground(engine::Object* node, float factor);
    void movingBackgroundStar(engine::Object* node, float factor);

    engine::Sprite* bg1 = nullptr;
    engine::Sprite* bg2 = nullptr;
    engine::Sprite* star1 = nullptr;
    engine::Sprite* star2 = nullptr;
    float bgSpeed = -1.0f;
    float starSpeed = -2.0f;
    float bgHeight = 0.f;
    engine::ObjectArray<engine::Sprite> bgArray;
    engine::ObjectArray<engine::Sprite> starArray;
};
