/*
 * Plays the game by itself by sending the stage the touches a player would. Once per frame
 * beforeFrame() lifts the previous tap, notes scene changes, then either taps onward from the
 * results or menu, or hands a running battle to steer(). Steering holds one finger down across
 * frames and drags it sideways towards the column that chooseX() rates cheapest. The frame
 * counters, the acted_ flag and the finger state carry over between calls, so beforeFrame() has to
 * run once for each frame.
 */
#include "cli/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLayer.h"
#include "cli/SceneProbe.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

namespace {

// Frames to wait before acting, so a watcher sees each screen.
constexpr int kMenuDelay = 45;
constexpr int kResultsDelay = 150;
// The plane's entry (1.8 s) moves it by actions; steering before it ends would fight them.
constexpr int kEntryFrames = 112;
constexpr int kBombCooldown = 40;

// Limits v to the range -limit to limit, so limit must not be negative: with a limit of 8, 20
// gives 8 and -3 stays -3.
float clampStep(float v, float limit) { return std::max(-limit, std::min(limit, v)); }

}  // namespace

void Autopilot::tap(engine::Stage& stage, const engine::Vec2& p) {
    stage.dispatchTouch(engine::TouchPhase::Began, kTapTouch, p);
    tapDown_ = true;
    tapAt_ = p;
}

bool Autopilot::tapButton(engine::Stage& stage, const std::string& image) {
    SceneProbe::Button b;
    if (!SceneProbe::findButton(stage, image, b)) return false;
    tap(stage, b.centre());
    return true;
}

// Does nothing unless a steering touch is down, so callers may use it on any path without sending
// an unmatched Ended.
void Autopilot::release(engine::Stage& stage) {
    if (!steering_) return;
    stage.dispatchTouch(engine::TouchPhase::Ended, kSteerTouch, finger_);
    steering_ = false;
}

void Autopilot::beforeFrame(engine::Stage& stage) {
    if (tapDown_) {  // a tap lasts one frame
        stage.dispatchTouch(engine::TouchPhase::Ended, kTapTouch, tapAt_);
        tapDown_ = false;
    }
    if (bombCooldown_ > 0) --bombCooldown_;

    std::string name = SceneProbe::sceneName(stage);
    if (name != scene_) {
        scene_ = name;
        // The first frame on a scene counts as 0, so the menu tap comes on the 46th call at the
        // earliest. Paused frames count too, because the pause check comes later.
        sceneFrames_ = 0;
        acted_ = false;
        steering_ = false;  // the engine cancels claimed touches on a scene change
    } else {
        ++sceneFrames_;
    }
    if (stage.isPaused() || !stage.isAnimating()) return;

    if (SceneProbe::results(stage)) {
        release(stage);
        // acted_ turns true only when the button was found, so a failed lookup is tried again on
        // the next frame. Once true it blocks further taps until the scene name changes.
        if (++resultsFrames_ >= kResultsDelay && !acted_ && !tapDown_) acted_ = tapButton(stage, "btnback1.png");
        return;
    }
    resultsFrames_ = 0;
    if (name == "WelcomeLayer") {
        if (!SceneProbe::overlays(stage).empty()) return;  // someone opened the settings: leave them be
        if (sceneFrames_ >= kMenuDelay && !acted_ && !tapDown_) {
            // battles_ goes up only after a successful tap, so the two buttons alternate: 0 picks
            // fight1.png, 1 picks fight2_1.png, 2 picks fight1.png again.
            acted_ = tapButton(stage, battles_ % 2 == 0 ? "fight1.png" : "fight2_1.png");
            if (acted_) ++battles_;
        }
        return;
    }
    if (BattleLayer* b = SceneProbe::battle(stage)) steer(stage, *b);
}

void Autopilot::steer(engine::Stage& stage, BattleLayer& b) {
    PlaneLayer* planeLayer = b.planeLayer.get();
    if (!planeLayer || !planeLayer->isAlive || !planeLayer->getPlayerPlane()) {
        release(stage);
        return;
    }
    // At 60 frames a second the entry takes 108 frames, so this leaves four to spare.
    if (sceneFrames_ < kEntryFrames) return;

    if (b.bigBoomCount > 0 && bombCooldown_ == 0 && !tapDown_ && b.enemyLayer) {
        size_t n = b.enemyLayer->enemies1.size() + b.enemyLayer->enemies2.size() + b.enemyLayer->enemies3.size();
        if (n >= static_cast<size_t>(kCrowd) && tapButton(stage, "boom.png")) bombCooldown_ = kBombCooldown;
    }

    engine::Vec2 pos = planeLayer->getPlayerPlane()->getPosition();
    if (!steering_) {
        stage.dispatchTouch(engine::TouchPhase::Began, kSteerTouch, pos);
        steering_ = true;
        finger_ = pos;
        return;
    }
    // Held back at an edge, the plane no longer follows the finger: lift it and press again.
    if (std::fabs(finger_.x - pos.x) > 6 || std::fabs(finger_.y - pos.y) > 6) {
        release(stage);
        return;
    }
    float dx = clampStep(chooseX(stage, b) - pos.x, kMaxStep);
    if (dx == 0) return;
    // The finger moves by the step the plane should take, not to the plane's position. That keeps
    // the two together, which the gap test above relies on.
    finger_ = {finger_.x + dx, finger_.y};
    stage.dispatchTouch(engine::TouchPhase::Moved, kSteerTouch, finger_);
}

// Scores columns 6 points apart across the reachable width and returns the x with the lowest cost.
// It only reads the battle; the caller limits how far the plane goes in one frame.
float Autopilot::chooseX(engine::Stage& stage, BattleLayer& b) const {
    engine::Sprite* plane = b.planeLayer->getPlayerPlane();
    const engine::Vec2 pos = plane->getPosition();
    const engine::Size size = plane->getContentSize();
    const float W = stage.getWinSize().width;
    const float lo = size.width / 2, hi = W - size.width / 2;
    // The hit rectangle is 30 points in from each side and starts 70 points above the bottom.
    const float hitHalf = std::max(4.f, size.width / 2 - 30) + 16;  // plus a margin
    const float top = pos.y + size.height / 2;
    const float hitBottom = pos.y - size.height / 2 + 70;

    struct Threat {
        float x0, x1, weight;
    };
    std::vector<Threat> threats;
    if (b.enemyLayer) {
        for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies2, &b.enemyLayer->enemies3}) {
            for (const auto& e : *list) {
                if (e->getLife() <= 0) continue;
                engine::Rect r = e->getBoundingBox();
                if (r.getMaxY() < hitBottom - 4) continue;  // already past
                float gap = std::max(0.f, r.getMinY() - top);
                if (gap > 520) continue;
                // Nearer enemies weigh more: a gap of 0 costs about 33, a gap of 520 about 1.8.
                // The added 30 keeps the division finite when the gap is 0.
                threats.push_back({r.getMinX(), r.getMaxX(), 1000.f / (gap + 30)});
            }
        }
    }
    // The lowest falling carrier is worth drifting to.
    float carrierX = -1, carrierY = 1e9f;
    if (b.ufoLayer) {
        for (const auto* list : {&b.ufoLayer->mutiBulletsItems, &b.ufoLayer->bigBoomItems}) {
            for (const auto& c : *list) {
                engine::Rect r = c->getBoundingBox();
                if (r.getMinY() < carrierY && r.getMaxY() > hitBottom) {
                    carrierY = r.getMinY();
                    carrierX = r.getMidX();
                }
            }
        }
    }
    float best = pos.x, bestCost = 1e30f;
    for (float x = lo; x <= hi + 0.01f; x += 6) {
        // Travel costs 0.02 a point and the pull to the centre is 0.01, so the centre alone never
        // moves the plane. A carrier's 0.05 outweighs both together, so it does.
        float cost = std::fabs(x - pos.x) * 0.02f + std::fabs(x - W / 2) * 0.01f;
        for (const auto& t : threats)
            if (x + hitHalf >= t.x0 && x - hitHalf <= t.x1) cost += t.weight;
        if (carrierX >= 0) cost += std::fabs(x - carrierX) * 0.05f;
        if (cost < bestCost) {
            bestCost = cost;
            best = x;
        }
    }
    // Staying put is as good as any equal choice.
    float here = std::min(hi, std::max(lo, pos.x));
    float hereCost = std::fabs(here - W / 2) * 0.01f;
    for (const auto& t : threats)
        if (here + hitHalf >= t.x0 && here - hitHalf <= t.x1) hereCost += t.weight;
    if (carrierX >= 0) hereCost += std::fabs(here - carrierX) * 0.05f;
    return hereCost <= bestCost ? here : best;
}
