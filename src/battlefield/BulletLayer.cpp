/*
 * Fires on a repeating timer: StartShoot schedules AddBullet, which places one bullet at the plane
 * and hands it to the base class's launch, until StopShoot unschedules it.
 */
#include "battlefield/BulletLayer.h"

#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/AudioPlayer.h"
#include "engine/Stage.h"

namespace {
constexpr float kSpeed = 2500.f;  // points per second
// Seconds between shots: at 2500 points/s, bullets from a still plane fly about 200 points apart.
constexpr float kInterval = 0.08f;
}  // namespace

engine::Ref<BulletLayer> BulletLayer::create() { return engine::create<BulletLayer>(); }

void BulletLayer::StartShoot(float delay) {
    if (GameData::Inst()->effectOn) {
        shootSoundId =
            engine::Stage::current()->getAudioPlayer().playEffect(sounds::kBullet, true, 1.0f, 0.0f, 1.0f);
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
    engine::Node* plane = planePicture();
    // Only this shot is skipped; the schedule keeps running.
    if (!plane) return;
    const engine::Vec2 p = plane->getPosition();
    const float h = plane->getContentSize().height;
    engine::Ref<engine::Sprite> bullet = makeBullet("zidan1.png", {p.x, p.y + h / 2});
    const float winH = engine::Stage::current()->getWinSize().height;
    const float b = bullet->getContentSize().height;
    // Time is distance over speed, so bullets fly equally fast from any height: window 800, bullet
    // 20 high at y 310 gives (800 + 10 - 310) / 2500 = 0.2 s.
    launch(bullet, (winH + b / 2 - bullet->getPositionY()) / kSpeed);
}
