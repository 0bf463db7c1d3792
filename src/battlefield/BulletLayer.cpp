#include "battlefield/BulletLayer.h"

#include "app/GameData.h"
#include "battlefield/PlaneLayer.h"
#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/Stage.h"

namespace {
constexpr float kSpeed = 2500.f;  // points per second
constexpr float kInterval = 0.08f;
}  // namespace

engine::Ref<BulletLayer> BulletLayer::create() { return engine::create<BulletLayer>(); }

bool BulletLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Ref<engine::BatchNode> batch = engine::BatchNode::create("shoot.png", 29);
    if (!batch) return false;
    addChild(batch);
    bulletBatch = batch;
    return true;
}

void BulletLayer::StartShoot(float delay) {
    if (GameData::Inst()->effectOn) {
        shootSoundId =
            engine::Stage::current()->getAudioPlayer().playEffect("sound/bullet.wav", true, 1.0f, 0.0f, 1.0f);
    }
    // Already firing: the engine only sets the interval again.
    schedule(&BulletLayer::AddBullet, kInterval, engine::kRepeatForever, delay);
}

void BulletLayer::StopShoot() {
    if (shootSoundId != 0) {
        engine::Stage::current()->getAudioPlayer().stopEffect(shootSoundId);
        shootSoundId = 0;
    }
    unschedule(&BulletLayer::AddBullet);
}

void BulletLayer::AddBullet(float /*dt*/) {
    // No plane to aim from (none made yet, or its picture is gone after the explosion): no bullet.
    if (!PlaneLayer::sharedPlane) return;
    engine::Node* plane = PlaneLayer::sharedPlane->getChildByTag(1);
    if (!plane) return;

    engine::Ref<engine::Sprite> bullet = engine::Sprite::createWithSpriteFrameName("zidan1.png");
    bulletBatch->addChild(bullet);

    const engine::Vec2 p = plane->getPosition();
    const float h = plane->getContentSize().height;
    const engine::Vec2 start(p.x, p.y + h / 2);
    bullet->setPosition(start);

    const float winH = engine::Stage::current()->getWinSize().height;
    const float b = bullet->getContentSize().height;
    const engine::Vec2 end(start.x, winH + b / 2);
    double duration = (end.y - start.y) / kSpeed;
    if (duration < 0) duration = 0;
    bullet->runAction(engine::Sequence::create(
        {engine::MoveTo::create(duration, end), engine::Call::create(this, &BulletLayer::bulletMoveFinished)}));
    bullets.pushBack(bullet);
}

void BulletLayer::bulletMoveFinished(engine::Node* bullet) {
    // Only a bullet still in flight is removed; addresses are compared, nothing is dereferenced.
    for (const auto& b : bullets) {
        if (static_cast<engine::Node*>(b.get()) != bullet) continue;
        RemoveBullet(b.get());
        return;
    }
}

void BulletLayer::RemoveBullet(engine::Sprite* bullet) {
    if (!bullet || !bullets.contains(bullet)) return;
    engine::Ref<engine::Sprite> keep(bullet);
    bullets.eraseObject(bullet);
    bulletBatch->removeChild(bullet, true);
}
