/*
 * Both carriers go through one routine, drop, which differs between them only in the frame, the
 * animation, the array and the end callback it is handed. A carrier leaves by one of two ways, the
 * callback at the end of its fall or a Remove call from outside, and both end in takeAway, which
 * keeps the layer's children and the array in step.
 */
#include "battlefield/UFOLayer.h"

#include <cstdlib>

#include "battlefield/SpawnColumn.h"
#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/FrameCache.h"
#include "engine/Stage.h"

namespace {

constexpr uint32_t kEndless = 0xFFFFFFFFu;

// Takes a carrier out of the layer (stopping its animation and fall) and then out of its array.
void takeAway(UFOLayer* layer, engine::ObjectArray<engine::Sprite>& items, engine::Node* carrier) {
    if (!carrier) return;
    // A carrier that is not in the array is left alone, so a second removal of the same one
    // changes nothing.
    for (const auto& item : items) {
        if (static_cast<engine::Node*>(item.get()) != carrier) continue;
        // Holds the sprite while the layer and then the array let go of it. The return after the
        // erase matters too, as the loop must not go on over a changed array.
        engine::Ref<engine::Sprite> keep(item.get());
        layer->removeChild(keep, true);
        items.eraseObject(keep);
        return;
    }
}

}  // namespace

engine::Ref<UFOLayer> UFOLayer::create() { return engine::create<UFOLayer>(); }

bool UFOLayer::init() { return engine::Layer::init(); }

void UFOLayer::drop(const char* frame, void (UFOLayer::*buildAnimation)(), const char* animationName,
                    engine::ObjectArray<engine::Sprite>& items, void (UFOLayer::*fallFinished)(engine::Node*)) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    engine::Ref<engine::Sprite> carrier = engine::Sprite::createWithSpriteFrameName(frame);
    const engine::Size cs = carrier->getContentSize();

    const int x = spawnColumn(*rules_, cs.width);
    carrier->setPosition(static_cast<float>(x), win.height + cs.height / 2);

    addChild(carrier, 0);
    items.pushBack(carrier);

    (this->*buildAnimation)();
    // The animation repeats as a separate action beside the fall, so it does not delay it; if the
    // cache has none, the carrier falls with a still picture.
    if (engine::Animation* a = engine::Stage::current()->getAnimationCache().getAnimation(animationName))
        carrier->runAction(engine::Sequence::create({engine::Animate::create(a)}));

    // In a window 960 high, a carrier 100 high starts at y 1010, dips to 860, bounces to 960 and
    // ends at -50, whatever its height: the last move takes back exactly the starting height. The
    // callback comes after 3.8 s.
    carrier->runAction(engine::Sequence::create(
        {engine::MoveBy::create(0.5, {0, -150}), engine::MoveBy::create(0.3, {0, 100}),
         engine::MoveBy::create(3.0, {0, -(win.height + cs.height / 2)}), engine::Call::create(this, fallFinished)}));
}

void UFOLayer::AddMutiBullets(float /*dt*/) {
    drop("san1.png", &UFOLayer::createUFOZidanAnimation, "ZidanAnimation", mutiBulletsItems,
         &UFOLayer::mutiBulletsMoveFinished);
}

void UFOLayer::AddBigBoomItem(float /*dt*/) {
    drop("san2.png", &UFOLayer::createUFOAnheiAnimation, "AnheiAnimation", bigBoomItems,
         &UFOLayer::bigBoomItemMoveFinished);
}

void UFOLayer::mutiBulletsMoveFinished(engine::Node* carrier) { takeAway(this, mutiBulletsItems, carrier); }

void UFOLayer::bigBoomItemMoveFinished(engine::Node* carrier) { takeAway(this, bigBoomItems, carrier); }

void UFOLayer::RemoveMutiBullets(engine::Sprite* carrier) { takeAway(this, mutiBulletsItems, carrier); }

void UFOLayer::RemoveBigBoomItem(engine::Sprite* carrier) { takeAway(this, bigBoomItems, carrier); }

void UFOLayer::createUFOZidanAnimation() {
    auto a = engine::Animation::create(
        engine::Stage::current()->getFrameCache().getSpriteFrames({"zd1.png", "zd2.png", "zd3.png"}), 0.1f, kEndless);
    engine::Stage::current()->getAnimationCache().addAnimation(a, "ZidanAnimation");
}

void UFOLayer::createUFOAnheiAnimation() {
    auto a = engine::Animation::create(
        engine::Stage::current()->getFrameCache().getSpriteFrames({"an1.png", "an2.png", "an3.png"}), 0.1f, kEndless);
    engine::Stage::current()->getAnimationCache().addAnimation(a, "AnheiAnimation");
}
