#include "battlefield/GameScene.h"

#include "battlefield/GameData.h"
#include "engine/Stage.h"

engine::Ref<GameScene> GameScene::create() { return engine::create<GameScene>(); }

bool GameScene::init() {
    if (!engine::Layer::init()) return false;
    start();
    return true;
}

void GameScene::start() {
    initBackground();
    schedule(&GameScene::backgroundMove, 0.01f);
}

void GameScene::initBackground() {
    engine::Ref<engine::Sprite> b1 = engine::Sprite::create("bg1.png");
    b1->setAnchorPoint({0, 0});
    b1->setPosition(0, 0);
    engine::Ref<engine::Sprite> b2 = engine::Sprite::create("bg2.png");
    b2->setAnchorPoint({0, 0});
    engine::Ref<engine::Sprite> s1 = engine::Sprite::create("star1.png");
    s1->setAnchorPoint({0, 0});
    s1->setPosition(0, 0);
    engine::Ref<engine::Sprite> s2 = engine::Sprite::create("star1.png");
    s2->setAnchorPoint({0, 0});

    // Stars after the background, so they draw over it.
    addChild(b1, 0);
    addChild(b2, 0);
    addChild(s1, 0);
    addChild(s2, 0);
    bg1 = b1;
    bg2 = b2;
    star1 = s1;
    star2 = s2;

    bgArray.pushBack(bg1);
    bgArray.pushBack(bg2);
    starArray.pushBack(star1);
    starArray.pushBack(star2);

    // One height for all four copies: the pictures are made to share it.
    bgHeight = bg1->getContentSize().height;
    // 2 points of overlap hide the seam.
    bg2->setPosition(0, bgHeight - 2);
    star2->setPosition(0, bgHeight - 2);

    bgSpeed = -1.0f;
    starSpeed = -2.0f;
}

void GameScene::backgroundMove(float /*dt*/) {
    const float factor = static_cast<float>(GameData::Inst()->scrollStep);
    bgArray.forEach([&](engine::Sprite* node) { movingBackground(node, factor); });
    starArray.forEach([&](engine::Sprite* node) { movingBackgroundStar(node, factor); });
}

namespace {

// One copy down by speed x factor; once fully below the window it goes back above its twin.
void scrollAndWrap(engine::Object* object, float speed, float factor, float height) {
    auto* node = dynamic_cast<engine::Node*>(object);
    if (!node) return;
    float y = node->getPositionY() + speed * factor;
    if (y < -height) y = y + 2 * height - 2;
    node->setPositionY(y);
}

}  // namespace

void GameScene::movingBackground(engine::Object* node, float factor) { scrollAndWrap(node, bgSpeed, factor, bgHeight); }

void GameScene::movingBackgroundStar(engine::Object* node, float factor) {
    scrollAndWrap(node, starSpeed, factor, bgHeight);
}
