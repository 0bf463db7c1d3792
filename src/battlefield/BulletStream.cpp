#include "battlefield/BulletStream.h"

#include <unordered_set>

#include "battlefield/PlaneLayer.h"
#include "engine/Action.h"
#include "engine/Stage.h"

bool BulletStream::init() {
    if (!engine::Layer::init()) return false;
    engine::Ref<engine::BatchNode> batch = engine::BatchNode::create("shoot.png", 29);
    if (!batch) return false;
    addChild(batch);
    bulletBatch = batch;
    return true;
}

engine::Node* BulletStream::planePicture() {
    // No plane made yet, or its picture is gone after the explosion: nothing to fire from.
    if (!PlaneLayer::sharedPlane) return nullptr;
    return PlaneLayer::sharedPlane->getChildByTag(1);
}

engine::Ref<engine::Sprite> BulletStream::makeBullet(const char* frame, const engine::Vec2& start) {
    engine::Ref<engine::Sprite> bullet = engine::Sprite::createWithSpriteFrameName(frame);
    bulletBatch->addChild(bullet);
    bullet->setPosition(start);
    return bullet;
}

void BulletStream::launch(engine::Sprite* bullet, double duration) {
    const float winH = engine::Stage::current()->getWinSize().height;
    const engine::Vec2 end(bullet->getPositionX(), winH + bullet->getContentSize().height / 2);
    if (duration < 0) duration = 0;
    bullet->runAction(engine::Sequence::create(
        {engine::MoveTo::create(duration, end), engine::Call::create(this, &BulletStream::bulletMoveFinished)}));
    bullets.pushBack(bullet);
}

void BulletStream::bulletMoveFinished(engine::Node* bullet) {
    // Addresses are compared, nothing is dereferenced: the node may be gone already.
    for (const auto& b : bullets) {
        if (static_cast<engine::Node*>(b.get()) != bullet) continue;
        RemoveBullet(b.get());
        return;
    }
}

void BulletStream::RemoveBullet(engine::Sprite* bullet) {
    if (!bullet || !bullets.contains(bullet)) return;
    engine::Ref<engine::Sprite> keep(bullet);
    bullets.eraseObject(bullet);
    bulletBatch->removeChild(bullet, true);
}

void BulletStream::RemoveBullets(const engine::ObjectArray<engine::Sprite>& spent) {
    if (spent.empty()) return;
    // Only bullets still in flight leave, each once, whatever order or repeats the hand-over has.
    std::unordered_set<const engine::Node*> gone;
    gone.reserve(spent.size());
    for (const auto& b : spent) gone.insert(b.get());
    std::vector<engine::Node*> leaving;
    bullets.eraseIf([&](engine::Sprite* b) {
        if (!gone.count(b)) return false;
        leaving.push_back(b);
        return true;
    });
    bulletBatch->removeChildren(leaving, true);
}
