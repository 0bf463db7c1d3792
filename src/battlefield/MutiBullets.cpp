#include "battlefield/MutiBullets.h"

#include "battlefield/PlaneLayer.h"
#include "engine/Action.h"
#include "engine/Stage.h"

namespace {
constexpr float kSpeed = 2200.f;  // points per second
constexpr float kInterval = 0.06f;
constexpr unsigned kRepeats = 100;  // 101 volleys in all
constexpr float kSideOffset = 46.f;
constexpr float kBelowNose = 14.f;
}  // namespace

engine::Ref<MutiBullets> MutiBullets::create() { return engine::create<MutiBullets>(); }

bool MutiBullets::init() {
    if (!engine::Layer::init()) return false;
    engine::Ref<engine::BatchNode> batch = engine::BatchNode::create("shoot.png", 29);
    if (!batch) return false;
    addChild(batch);
    bulletBatch = batch;
    return true;
}

void MutiBullets::StartShoot(float delay) {
    // During a burst the engine only sets the interval again: the burst keeps its remaining count.
    schedule(&MutiBullets::AddBullet, kInterval, kRepeats, delay);
}

void MutiBullets::StopShoot() { unschedule(&MutiBullets::AddBullet); }

void MutiBullets::AddBullet(float /*dt*/) {
    if (!PlaneLayer::sharedPlane) return;
    engine::Node* plane = PlaneLayer::sharedPlane->getChildByTag(1);
    if (!plane) return;

    engine::Ref<engine::Sprite> left = engine::Sprite::createWithSpriteFrameName("zidan2.png");
    engine::Ref<engine::Sprite> right = engine::Sprite::createWithSpriteFrameName("zidan2.png");
    bulletBatch->addChild(left);
    bulletBatch->addChild(right);

    const engine::Vec2 p = plane->getPosition();
    const float h = plane->getContentSize().height;
    const float y = p.y + h / 2 - kBelowNose;
    left->setPosition(p.x - kSideOffset, y);
    right->setPosition(p.x + kSideOffset, y);

    const float winH = engine::Stage::current()->getWinSize().height;
    const float b = left->getContentSize().height;
    double duration = (winH + b / 2 - y) / kSpeed;
    if (duration < 0) duration = 0;
    const float b2 = right->getContentSize().height;
    left->runAction(engine::Sequence::create({engine::MoveTo::create(duration, {left->getPositionX(), winH + b / 2}),
                                              engine::Call::create(this, &MutiBullets::bulletMoveFinished)}));
    right->runAction(
        engine::Sequence::create({engine::MoveTo::create(duration, {right->getPositionX(), winH + b2 / 2}),
                                  engine::Call::create(this, &MutiBullets::bulletMoveFinished)}));
    bullets.pushBack(left);
    bullets.pushBack(right);
}

void MutiBullets::bulletMoveFinished(engine::Node* bullet) {
    for (const auto& b : bullets) {
        if (static_cast<engine::Node*>(b.get()) != bullet) continue;
        RemoveBullet(b.get());
        return;
    }
}

void MutiBullets::RemoveBullet(engine::Sprite* bullet) {
    if (!bullet || !bullets.contains(bullet)) return;
    engine::Ref<engine::Sprite> keep(bullet);
    bullets.eraseObject(bullet);
    bulletBatch->removeChild(bullet, true);
}
