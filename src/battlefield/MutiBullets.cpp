#include "battlefield/MutiBullets.h"

#include "engine/Stage.h"

namespace {
constexpr float kSpeed = 2200.f;  // points per second
constexpr float kInterval = 0.06f;
constexpr unsigned kRepeats = 100;  // 101 volleys in all
constexpr float kSideOffset = 46.f;
constexpr float kBelowNose = 14.f;
}  // namespace

engine::Ref<MutiBullets> MutiBullets::create() { return engine::create<MutiBullets>(); }

void MutiBullets::StartShoot(float delay) {
    // During a burst the engine only sets the interval again: the burst keeps its remaining count.
    schedule(&MutiBullets::AddBullet, kInterval, kRepeats, delay);
}

void MutiBullets::StopShoot() { unschedule(&MutiBullets::AddBullet); }

void MutiBullets::AddBullet(float /*dt*/) {
    engine::Node* plane = planePicture();
    if (!plane) return;
    const engine::Vec2 p = plane->getPosition();
    const float y = p.y + plane->getContentSize().height / 2 - kBelowNose;
    engine::Ref<engine::Sprite> left = makeBullet("zidan2.png", {p.x - kSideOffset, y});
    engine::Ref<engine::Sprite> right = makeBullet("zidan2.png", {p.x + kSideOffset, y});
    // One duration for both, measured on the left bullet.
    const float winH = engine::Stage::current()->getWinSize().height;
    const double duration = (winH + left->getContentSize().height / 2 - y) / kSpeed;
    launch(left, duration);
    launch(right, duration);
}
