/*
 * Runs the player's plane as one tagged child sprite driven by engine actions: init starts the
 * entry, the blink and the flight frames together, and a blow-up ends in a callback that removes
 * the sprite and then the layer itself. Steering and the hit box look the plane up by its tag, so
 * once it is gone the first does nothing and the second gives an empty rectangle. The rising words
 * are further children that are removed by callbacks at the end of their own actions.
 */
#include "battlefield/PlaneLayer.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/FrameCache.h"
#include "engine/Stage.h"

PlaneLayer* PlaneLayer::sharedPlane = nullptr;

namespace {

constexpr int kPlaneTag = 1;

// Where a word rising by `rise` stays whole on screen: moved in from the edges as little as needed.
engine::Vec2 insideScreen(engine::Vec2 pos, engine::Size word, float rise) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    // The lower bound is applied last, so it wins when a word is too wide for the window. In a
    // window 640 wide, a word 100 wide asked for at x 20 moves to 50.
    pos.x = std::max(word.width / 2, std::min(pos.x, win.width - word.width / 2));
    // The upper bound also leaves room for the rise: a window 960 high, a word 40 high and a rise
    // of 66 give 960 - 20 - 66 = 874 as the highest start.
    pos.y = std::max(word.height / 2, std::min(pos.y, win.height - word.height / 2 - rise));
    return pos;
}

}  // namespace

engine::Ref<PlaneLayer> PlaneLayer::create() {
    engine::Ref<PlaneLayer> layer = engine::create<PlaneLayer>();
    // A newer layer takes the pointer over while an older one may still be alive, which is why the
    // destructor compares before it clears.
    if (layer) sharedPlane = layer.get();
    return layer;
}

PlaneLayer::~PlaneLayer() {
    if (sharedPlane == this) sharedPlane = nullptr;
}

bool PlaneLayer::init() {
    if (!engine::Layer::init()) return false;
    isAlive = true;

    const engine::Size win = engine::Stage::current()->getWinSize();
    engine::Ref<engine::Sprite> plane = engine::Sprite::createWithSpriteFrameName("plane1.png");
    const float h = plane->getContentSize().height;
    plane->setPosition(win.width / 2, h / 2);
    addChild(plane, 1, kPlaneTag);
    playerPlane = plane;

    auto flightFrames = engine::Stage::current()->getFrameCache().getSpriteFrames({"plane1.png", "plane2.png"});
    // One second up to the window's centre, then 0.8 s down by 300 points; the blink runs beside
    // it during the first second.
    auto entry = engine::Sequence::create(
        {engine::MoveTo::create(1.0, {win.width / 2, win.height / 2}), engine::MoveBy::create(0.8, {0, -300})});
    auto blink = engine::Blink::create(1.0, 3);
    playerPlane->runAction(entry);
    blinkAction = blink;
    playerPlane->runAction(blink);
    // Without flight frames the plane keeps its first picture and flightAction stays null.
    if (!flightFrames.empty()) {
        auto flight = engine::Animation::create(flightFrames, 0.1f);
        flightAction = engine::RepeatForever::create(engine::Animate::create(flight));
        playerPlane->runAction(flightAction);
    }
    return true;
}

void PlaneLayer::MoveTo(engine::Vec2 pos) {
    if (!isAlive || engine::Stage::current()->isPaused()) return;
    engine::Node* plane = getChildByTag(kPlaneTag);
    if (!plane) return;
    const engine::Size win = engine::Stage::current()->getWinSize();
    const engine::Size s = plane->getContentSize();
    // Half the picture is the margin on each side: a plane 100 wide in a window 640 wide is held
    // to x 50..590.
    if (pos.x < s.width / 2) pos.x = s.width / 2;
    if (pos.x > win.width - s.width / 2) pos.x = win.width - s.width / 2;
    if (pos.y < s.height / 2) pos.y = s.height / 2;
    if (pos.y > win.height - s.height / 2) pos.y = win.height - s.height / 2;
    plane->setPosition(pos);
}

engine::Rect PlaneLayer::getBoundingBox() const {
    const engine::Node* plane = getChildByTag(kPlaneTag);
    if (!plane) return engine::Rect();
    const engine::Rect r = plane->getBoundingBox();
    // In the battle's own space (this layer's parent), like every other box the hit rules test.
    const engine::Vec2 o = getNodeToParentTransform().apply(r.origin);
    // A picture 100 by 130 whose corner lands at (200, 300) gives the box (230, 370), 40 by 60.
    // The size is not transformed, so this holds while the layer is neither scaled nor turned.
    return engine::Rect(o.x + 30, o.y + 70, r.size.width - 60, r.size.height - 70);
}

// Stores the explosion under the name PlayerBlowup looks up right afterwards; four frames of 0.2 s
// last 0.8 s.
void PlaneLayer::PlayerAnimation() {
    auto animation = engine::Animation::create(
        engine::Stage::current()->getFrameCache().getSpriteFrames({"pb1.png", "pb2.png", "pb3.png", "pb4.png"}), 0.2f);
    engine::Stage::current()->getAnimationCache().addAnimation(animation, "PlaneBlowup");
}

void PlaneLayer::PlayerBlowup(engine::Sprite* plane) {
    if (!plane) return;
    plane->stopAction(flightAction.get());
    plane->stopAction(blinkAction.get());
    // A blink stopped halfway can leave the plane hidden.
    plane->setVisible(true);
    PlayerAnimation();
    engine::Animation* animation = engine::Stage::current()->getAnimationCache().getAnimation("PlaneBlowup");
    plane->runAction(engine::Sequence::create(
        {engine::Animate::create(animation), engine::Call::create(this, &PlaneLayer::removePlane, plane)}));
}

void PlaneLayer::removePlane(engine::Node* /*node*/, void* data) {
    if (data) {
        auto* sprite = static_cast<engine::Sprite*>(data);
        // Compared by address only: the sprite may already be gone.
        bool isChild = false;
        for (const auto& child : getChildren()) isChild = isChild || child.get() == sprite;
        if (isChild) {
            // Cleared before the removal, which may destroy the sprite.
            if (sprite == playerPlane) playerPlane = nullptr;
            removeChild(sprite, true);
        }
    }
    // The battle scene keeps this layer alive through its own reference.
    if (getParent()) removeFromParentAndCleanup(true);
}

void PlaneLayer::addJumpWord1(engine::Vec2 pos) {
    engine::Ref<engine::Sprite> word = engine::Sprite::createWithSpriteFrameName("word_wuqi.png");
    word->setPosition(insideScreen(pos, word->getContentSize(), 66));
    addChild(word, 0);
    word->runAction(engine::Sequence::create({engine::MoveBy::create(0.5, {0, 66}), engine::FadeOut::create(0.5),
                                              engine::Call::create(this, &PlaneLayer::word1Finished)}));
}

void PlaneLayer::addJumpWord2(engine::Vec2 pos) {
    engine::Ref<engine::Sprite> word = engine::Sprite::createWithSpriteFrameName("word_anhei.png");
    word->setPosition(insideScreen(pos, word->getContentSize(), 100));
    addChild(word, 0);
    word->runAction(engine::Sequence::create(
        {engine::MoveBy::create(0.5, {0, 100}), engine::Call::create(this, &PlaneLayer::word2Finished)}));
}

void PlaneLayer::word1Finished(engine::Node* word) { removeChild(word, true); }

void PlaneLayer::word2Finished(engine::Node* word) { removeChild(word, true); }
