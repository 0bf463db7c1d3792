/*
 * Plays a battle the way a person would, by sending touches, keys or stick moves to the Runner.
 * beforeFrame() is meant to run once per frame, as its counters count calls: it lifts the last
 * tap, sits out a background stay or a pause, may start a new one, may bomb or tap, and then
 * steers. steer() chooses a target or dodges and passes it to the method for the current hands.
 * What is held down is remembered in members, and must be released through them before the battle
 * is left. handBack() ends a stay or a pause at once instead of waiting for its counter.
 */
#include "play/TrialPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/BattleLayer.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "play/SceneProbe.h"

namespace {

// Bits, so that held_ can hold two directions at once: left and up together are 5.
enum Direction { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
const std::pair<int, engine::Control> kDirections[] = {{kLeft, engine::Control::Left},
                                                       {kRight, engine::Control::Right},
                                                       {kUp, engine::Control::Up},
                                                       {kDown, engine::Control::Down}};

}  // namespace

void TrialPlayer::touch(engine::Runner& runner, engine::TouchPhase phase, int id, const engine::Vec2& p) {
    runner.apply(engine::HostEvent::touch(phase, id, p));
}

// There is room for one tap. A second before the lift would overwrite tapAt_, which is why
// beforeFrame() checks tapDown_ first. It has its own touch id, so a tap can begin while the
// steering finger is down.
void TrialPlayer::tap(engine::Runner& runner, const engine::Vec2& p) {
    touch(runner, engine::TouchPhase::Began, kTapTouch, p);
    tapDown_ = true;  // lifted in the next frame
    tapAt_ = p;
}

void TrialPlayer::press(engine::Runner& runner, engine::Control c) {
    runner.apply(engine::HostEvent::press(c, true));
    runner.apply(engine::HostEvent::press(c, false));
}

// Keys and pad send a press. Touch has to find the toggle among the reachable buttons, so nothing
// is sent while it can't be reached.
void TrialPlayer::togglePause(engine::Runner& runner, BattleLayer& battle) {
    if (hands_ != Hands::Touch)
        return press(runner, hands_ == Hands::Pad ? engine::Control::Start : engine::Control::Pause);
    if (!battle.controlLayer || !battle.controlLayer->pauseToggle) return;
    // Matched by the item and not by its image, so it does not matter which face the toggle shows.
    for (const auto& b : SceneProbe::buttons(runner.stage()))
        if (b.item == battle.controlLayer->pauseToggle) tap(runner, b.centre());
}

void TrialPlayer::fireBomb(engine::Runner& runner) {
    if (hands_ != Hands::Touch) return press(runner, engine::Control::Confirm);
    SceneProbe::Button b;
    if (SceneProbe::findButton(runner.stage(), "boom.png", b)) tap(runner, b.centre());
}

// Undoes finger, keys and stick whichever hands are in use. Each part is guarded by its own state,
// so a second call in a row sends nothing.
void TrialPlayer::releaseSteering(engine::Runner& runner) {
    if (steering_) touch(runner, engine::TouchPhase::Ended, kSteerTouch, finger_);
    steering_ = false;
    for (auto [bit, control] : kDirections)
        if (held_ & bit) runner.apply(engine::HostEvent::press(control, false));
    held_ = 0;
    if (stickOut_) runner.apply(engine::HostEvent::stickAt({0, 0}));
    stickOut_ = false;
}

// The order matters: the game returns to the foreground before it gets other input, and the old
// tap is lifted before togglePause(), which with touch begins a new one.
void TrialPlayer::handBack(engine::Runner& runner) {
    if (backgroundFrames_ > 0) runner.apply(engine::HostEvent::of(engine::HostEvent::Type::Foreground));
    backgroundFrames_ = 0;
    releaseSteering(runner);
    if (tapDown_) touch(runner, engine::TouchPhase::Ended, kTapTouch, tapAt_);
    tapDown_ = false;
    // The stage is asked too, because the toggle works both ways: sent to a battle that already
    // runs again, it would pause it.
    if (pausedFrames_ > 0 && runner.stage().isPaused())
        if (BattleLayer* battle = SceneProbe::battle(runner.stage())) togglePause(runner, *battle);
    pausedFrames_ = 0;
}

void TrialPlayer::beforeFrame(engine::Runner& runner) {
    engine::Stage& stage = runner.stage();
    // Comes before every early return, so a tap lasts one frame even when a pause or a background
    // stay follows it.
    if (tapDown_) {
        touch(runner, engine::TouchPhase::Ended, kTapTouch, tapAt_);
        tapDown_ = false;
    }
    if (backgroundFrames_ > 0) {
        if (--backgroundFrames_ == 0) runner.apply(engine::HostEvent::of(engine::HostEvent::Type::Foreground));
        return;
    }
    BattleLayer* battle = SceneProbe::battleInPlay(stage);
    if (!battle) {
        // Without this a key or finger would stay down on the results or in the menu.
        releaseSteering(runner);
        return;
    }
    // Paused by a stray tap, or by a pause of ours: resumed after a while.
    if (stage.isPaused() && pausedFrames_ == 0) pausedFrames_ = 30;
    // The toggle goes out on the call that brings the counter to 0. If the battle is still paused
    // afterwards, the check above starts another 30 frames, so a toggle that missed is tried
    // again.
    if (pausedFrames_ > 0) {
        if (--pausedFrames_ == 0) togglePause(runner, *battle);
        return;
    }
    // The moments a player leaves the battle for a while.
    if (chance(1500) == 0) {
        // Let go first, while the game is still in front to receive it. steer() presses anew after
        // the return.
        releaseSteering(runner);
        // 5 to 124 frames, counted down at the top of this method.
        backgroundFrames_ = 5 + chance(120);
        runner.apply(engine::HostEvent::of(engine::HostEvent::Type::Background));
        return;
    }
    if (chance(900) == 0 && !tapDown_) {
        releaseSteering(runner);
        // 10 to 159 frames. Set together with the toggle, so the check for a stray pause does not
        // replace it by 30.
        pausedFrames_ = 10 + chance(150);
        togglePause(runner, *battle);
        return;
    }
    // A bomb fired by touch sets tapDown_, which keeps the stray tap below from overwriting it in
    // the same frame.
    if (battle->bigBoomCount > 0 && !tapDown_ && chance(150) == 0) fireBomb(runner);
    if (hands_ == Hands::Touch && !tapDown_ && chance(400) == 0) {
        // A stray tap away from the plane, which must not steer it.
        tap(runner, {float(20 + chance(500)), float(200 + chance(600))});
    }
    steer(runner, *battle);
}

// Where to go for the next while: after an enemy, away from all, under a carrier, or anywhere.
void TrialPlayer::chooseTarget(engine::Stage& stage, BattleLayer& b) {
    const engine::Size win = stage.getWinSize();
    // 15 to 104 frames for this target. The pace, 2 to 16 points a frame, matters to touch alone;
    // keys and stick do not read it.
    targetFrames_ = 15 + chance(90);
    pace_ = float(2 + chance(15));
    // Mostly low, where a player sees what comes.
    target_ = {float(40 + chance(int(win.width) - 80)), float(60 + chance(chance(4) == 0 ? int(win.height / 2) : 200))};
    // One draw from 0 to 9 decides between the branches. With carriers, 0 to 4 goes for one and 5
    // keeps away from enemies; without, 0 to 3 goes under an enemy and 4 or 5 keeps away. The
    // rest, or a branch with no enemies to work on, keeps the random target.
    const int kind = chance(10);
    std::vector<engine::Rect> enemies, carriers;
    // Leaves out enemies with no life left and those still wholly above the top edge.
    for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies2, &b.enemyLayer->enemies3})
        for (const auto& e : *list)
            if (e->getLife() > 0 && e->getBoundingBox().getMinY() < win.height) enemies.push_back(e->getBoundingBox());
    for (const auto* list : {&b.ufoLayer->mutiBulletsItems, &b.ufoLayer->bigBoomItems})
        for (const auto& c : *list) carriers.push_back(c->getBoundingBox());
    if (!carriers.empty() && kind < 5) {
        // A carrier falling is worth a run for it, most of the time.
        const engine::Rect& c = carriers[size_t(chance(int(carriers.size())))];
        // 100 points below the carrier, kept between 60 and 220: a carrier with its lower edge at
        // 500 gives 220, one at 130 gives 60.
        target_ = {c.getMidX(), std::max(60.f, std::min(220.f, c.getMinY() - 100))};
    } else if (kind < 4 && !enemies.empty()) {
        // Under an enemy, to shoot it down (a careful player only goes for those still high up).
        const engine::Rect& e = enemies[size_t(chance(int(enemies.size())))];
        if (!careful_ || e.getMinY() > win.height / 2) target_.x = e.getMidX();
    } else if (kind < 6 && !enemies.empty()) {
        // The column farthest from every enemy.
        float best = target_.x, bestGap = -1;
        // Each column is rated by its nearest enemy centre, and the best rating wins, the leftmost
        // on a tie. In a field 640 wide with enemies at 100 and 300, the last column tried, 570,
        // wins with a gap of 270.
        for (float x = 50; x < win.width - 50; x += 20) {
            float gap = 1e9f;
            for (const auto& e : enemies) gap = std::min(gap, std::fabs(e.getMidX() - x));
            if (gap > bestGap) bestGap = gap, best = x;
        }
        target_.x = best;
    }
}

void TrialPlayer::steer(engine::Runner& runner, BattleLayer& b) {
    PlaneLayer* planeLayer = b.planeLayer.get();
    engine::Sprite* plane = planeLayer ? planeLayer->getPlayerPlane() : nullptr;
    if (!plane || !planeLayer->isAlive) return releaseSteering(runner);
    const engine::Vec2 at = plane->getPosition();
    // A reflex, most of the time: enemies about to come down on the plane send it to the column
    // clearest of them.
    const engine::Rect hit = planeLayer->getBoundingBox();
    const float margin = careful_ ? 40.f : 20.f;
    // The plane's box widened on both sides and stretched upwards only. A box 60 wide becomes 100
    // wide, or 140 for a careful player.
    const engine::Rect danger(hit.origin.x - margin, hit.origin.y, hit.size.width + 2 * margin,
                              hit.size.height + (careful_ ? 300.f : 180.f));
    std::vector<engine::Rect> near;
    bool threat = false;
    for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies3}) {
        for (const auto& e : *list) {
            const engine::Rect r = e->getBoundingBox();
            // Looks higher than the danger box, up to 400 points above the plane, so that a dodge
            // also avoids enemies that are no threat yet.
            if (r.getMaxY() < hit.getMinY() || r.getMinY() > hit.getMaxY() + 400) continue;
            near.push_back(r);
            threat = threat || r.intersectsRect(danger);
        }
    }
    // Drawn once when a threat begins and kept until it is over. Drawn in every frame, a 7 in 10
    // chance would reach 97 in 100 within three frames, and hardly a threat would be missed.
    if (threat && !dodging_) noticed_ = careful_ || chance(10) < 7;
    dodging_ = threat;
    if (threat && noticed_) {
        const float W = runner.stage().getWinSize().width;
        float best = at.x, bestGap = -1;
        for (float x = 50; x <= W - 50; x += 10) {
            float gap = 1e9f;
            for (const auto& r : near)
                gap = std::min(gap, std::max(0.f, std::fabs(r.getMidX() - x) - r.size.width / 2));
            // The gap runs to the enemy's side and is 0 under it; each point of travel costs 0.05.
            // A clearance of 100 at 40 points away rates 98 and beats 104 at 200 away, which rates
            // 94.
            gap -= std::fabs(x - at.x) * 0.05f;  // rather near than far
            if (gap > bestGap) bestGap = gap, best = x;
        }
        target_ = {best, std::min(target_.y, 200.f)};
        pace_ = 14;
        // At least 20, so the countdown below can't choose a new target over the dodge in the same
        // frame.
        targetFrames_ = std::max(targetFrames_, 20);
    }
    if (--targetFrames_ <= 0) chooseTarget(runner.stage(), b);
    switch (hands_) {
        case Hands::Touch: steerByTouch(runner, at, SceneProbe::planeGrip(*plane)); break;
        case Hands::Keys: steerByKeys(runner, at); break;
        case Hands::Pad: steerByPad(runner, at); break;
    }
}

void TrialPlayer::steerByTouch(engine::Runner& runner, const engine::Vec2& plane, const engine::Vec2& grip) {
    // Letting go and pressing again take a frame each, so the plane is not dragged during either.
    if (steering_ && (!SceneProbe::stillHolds(finger_, grip) || chance(200) == 0)) {
        releaseSteering(runner);
        return;
    }
    // The offset is at most 4 points on each axis, inside the 6 that stillHolds() allows; a wider
    // one could be dropped again in the next frame.
    if (!steering_) {
        // Pressed on the plane, or a little beside it (within the 15 points that still hold it).
        finger_ = grip + engine::Vec2(float(chance(9) - 4), float(chance(9) - 4));
        touch(runner, engine::TouchPhase::Began, kSteerTouch, finger_);
        steering_ = true;
        return;
    }
    // Moved every frame, if only by a jitter, as a real finger never rests.
    const engine::Vec2 to = target_ - plane;
    const float length = std::sqrt(to.x * to.x + to.y * to.y);
    // Never longer than the way left, so the finger does not overshoot. With (30, 40) to go and a
    // pace of 10 the length is 50 and the move (6, 8).
    const float step = std::min(length, pace_);
    engine::Vec2 d = length > 0 ? engine::Vec2(to.x / length * step, to.y / length * step) : engine::Vec2();
    d = d + engine::Vec2(float(chance(5) - 2) * 0.37f, float(chance(5) - 2) * 0.29f);
    finger_ = finger_ + d;
    touch(runner, engine::TouchPhase::Moved, kSteerTouch, finger_);
}

void TrialPlayer::steerByKeys(engine::Runner& runner, const engine::Vec2& plane) {
    int want = 0;
    // The 8 points on either side are a dead band; without it the keys would flip back and forth
    // around the target.
    if (target_.x < plane.x - 8) want |= kLeft;
    if (target_.x > plane.x + 8) want |= kRight;
    if (target_.y > plane.y + 8) want |= kUp;
    if (target_.y < plane.y - 8) want |= kDown;
    // Sends changes only: a key that stays wanted stays down, and one no longer wanted is
    // released.
    for (auto [bit, control] : kDirections)
        if ((want & bit) != (held_ & bit)) runner.apply(engine::HostEvent::press(control, (want & bit) != 0));
    held_ = want;
}

void TrialPlayer::steerByPad(engine::Runner& runner, const engine::Vec2& plane) {
    const engine::Vec2 to = target_ - plane;
    const float length = std::sqrt(to.x * to.x + to.y * to.y);
    // Close enough: the stick is centred once, and stickOut_ keeps the event from being repeated.
    // It also keeps the divisions below away from a length of 0.
    if (length < 6) {
        if (stickOut_) runner.apply(engine::HostEvent::stickAt({0, 0}));
        stickOut_ = false;
        return;
    }
    // A thumb: the deflection grows with the way to go, never quite steady.
    const float deflection = std::min(1.f, 0.3f + length / 200.f) - float(chance(10)) * 0.01f;
    // The direction scaled by the deflection: 40 points away gives 0.5 less up to 0.09, and from
    // 140 points on it is full, less the same wobble.
    runner.apply(engine::HostEvent::stickAt({to.x / length * deflection, to.y / length * deflection}));
    stickOut_ = true;
}
