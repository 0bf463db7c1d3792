#include "play/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleLayer.h"
#include "engine/Layer.h"
#include "engine/Runner.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "play/SceneProbe.h"

namespace {

// Frames to wait before acting, so a watcher sees each screen.
constexpr int kMenuDelay = 45;
constexpr int kResultsDelay = 150;
// The plane's entry (1.8 s) moves it by actions; steering before it ends would fight them.
constexpr int kEntryFrames = 112;
constexpr int kBombCooldown = 40;

float clampStep(float v, float limit) { return std::max(-limit, std::min(limit, v)); }

}  // namespace

// At once rather than queued: the autopilot looks again at what its touch did within the same hook.
void Autopilot::touch(engine::TouchPhase phase, int id, const engine::Vec2& p) {
    runner_->apply(engine::HostEvent::touch(phase, id, p));
}

void Autopilot::tap(const engine::Vec2& p) {
    touch(engine::TouchPhase::Began, kTapTouch, p);
    tapDown_ = true;
    tapAt_ = p;
}

bool Autopilot::tapButton(engine::Stage& stage, const std::string& image) {
    SceneProbe::Button b;
    if (!SceneProbe::findButton(stage, image, b)) return false;
    tap(b.centre());
    return true;
}

void Autopilot::release() {
    if (!steering_) return;
    touch(engine::TouchPhase::Ended, kSteerTouch, finger_);
    steering_ = false;
}

void Autopilot::handBack(engine::Runner& runner) {
    runner_ = &runner;
    release();
    if (tapDown_) touch(engine::TouchPhase::Ended, kTapTouch, tapAt_);
    tapDown_ = false;
}

void Autopilot::look(engine::Stage& stage) {
    const engine::Scene* scene = stage.getRunningScene();
    const engine::Node* first = scene && !scene->getChildren().empty() ? scene->getChildren().front().get() : nullptr;
    if (scene == seenScene_ && stage.getSceneChangeCount() == seenChanges_ && first == seenFirst_) return;
    seenScene_ = scene;
    seenChanges_ = stage.getSceneChangeCount();
    seenFirst_ = first;
    seenName_ = SceneProbe::sceneName(stage);
    seenBattle_ = SceneProbe::battle(stage);
    lookedForResults_ = false;
}

bool Autopilot::resultsShown(engine::Stage& stage) {
    if (!seenBattle_) return SceneProbe::results(stage) != nullptr;
    const auto& children = seenBattle_->getChildren();
    bool same = lookedForResults_ && children.size() == seenBattleChildren_.size();
    for (size_t i = 0; same && i < children.size(); ++i) same = children[i].get() == seenBattleChildren_[i];
    if (same) return seenResults_;
    seenBattleChildren_.clear();
    for (const auto& c : children) seenBattleChildren_.push_back(c.get());
    seenResults_ = SceneProbe::results(stage) != nullptr;
    lookedForResults_ = true;
    return seenResults_;
}

void Autopilot::beforeFrame(engine::Runner& runner) {
    runner_ = &runner;
    engine::Stage& stage = runner.stage();
    if (tapDown_) {  // a tap lasts one frame
        touch(engine::TouchPhase::Ended, kTapTouch, tapAt_);
        tapDown_ = false;
    }
    if (bombCooldown_ > 0) --bombCooldown_;

    look(stage);
    const std::string& name = seenName_;
    if (name != scene_) {
        scene_ = name;
        sceneFrames_ = 0;
        acted_ = false;
        steering_ = false;  // the engine cancels claimed touches on a scene change
    } else {
        ++sceneFrames_;
    }
    if (stage.isPaused() || !stage.isAnimating()) return;

    if (resultsShown(stage)) {
        release();
        if (++resultsFrames_ >= kResultsDelay && !acted_ && !tapDown_) acted_ = tapButton(stage, "btnback1.png");
        return;
    }
    resultsFrames_ = 0;
    if (name == "WelcomeLayer") {
        if (!SceneProbe::overlays(stage).empty()) return;  // someone opened the settings: leave them be
        if (sceneFrames_ >= kMenuDelay && !acted_ && !tapDown_) {
            acted_ = tapButton(stage, battles_ % 2 == 0 ? "fight1.png" : "fight2_1.png");
            if (acted_) ++battles_;
        }
        return;
    }
    if (seenBattle_) steer(stage, *seenBattle_);
}

void Autopilot::steer(engine::Stage& stage, BattleLayer& b) {
    PlaneLayer* planeLayer = b.planeLayer.get();
    if (!planeLayer || !planeLayer->isAlive || !planeLayer->getPlayerPlane()) {
        release();
        return;
    }
    if (sceneFrames_ < kEntryFrames) return;

    if (b.bigBoomCount > 0 && bombCooldown_ == 0 && !tapDown_ && b.enemyLayer) {
        // Live enemies inside the window (those still above the top edge are not yet a crowd).
        const engine::Size win = stage.getWinSize();
        const engine::Rect screen(0, 0, win.width, win.height);
        int n = 0;
        for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies2, &b.enemyLayer->enemies3})
            for (const auto& e : *list)
                if (e->getLife() > 0 && e->getBoundingBox().intersectsRect(screen)) ++n;
        if (n >= kCrowd && tapButton(stage, "boom.png")) bombCooldown_ = kBombCooldown;
    }

    engine::Vec2 pos = planeLayer->getPlayerPlane()->getPosition();
    const engine::Vec2 grip = SceneProbe::planeGrip(*planeLayer->getPlayerPlane());
    if (!steering_) {
        touch(engine::TouchPhase::Began, kSteerTouch, grip);
        steering_ = true;
        finger_ = grip;
        return;
    }
    // Held back at an edge, the plane no longer follows the finger: lift it and press again.
    if (!SceneProbe::stillHolds(finger_, grip)) {
        release();
        return;
    }
    // Low in the window the enemies take longest to reach the plane.
    const float lowest = planeLayer->getPlayerPlane()->getContentSize().height / 2 + 1;
    float dx = clampStep(chooseX(stage, b) - pos.x, kMaxStep);
    float dy = clampStep(lowest - pos.y, kMaxStep / 2);
    if (dx == 0 && dy == 0) return;
    finger_ = {finger_.x + dx, finger_.y + dy};
    touch(engine::TouchPhase::Moved, kSteerTouch, finger_);
}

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
        float x0, x1, gap, weight;
        bool covers(float x, float half) const { return x + half >= x0 && x - half <= x1; }
    };
    std::vector<Threat> threats;
    if (b.enemyLayer) {
        for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies2, &b.enemyLayer->enemies3}) {
            for (const auto& e : *list) {
                // Exploding enemies (life 0) still destroy the plane, so they count too.
                engine::Rect r = e->getBoundingBox();
                if (r.getMaxY() < hitBottom - 4) continue;  // already past
                float gap = std::max(0.f, r.getMinY() - top);
                if (gap > 520) continue;
                threats.push_back({r.getMinX(), r.getMaxX(), gap, 1000.f / (gap + 30)});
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
    // Columns the plane cannot pass through on its way: an enemy that is almost level with it.
    auto blocked = [&](float x) {
        for (const auto& t : threats)
            if (t.gap < 70 && t.covers(x, hitHalf - 10)) return true;
        return false;
    };
    auto cost = [&](float x) {
        float c = std::fabs(x - pos.x) * 0.02f + std::fabs(x - W / 2) * 0.01f;
        for (const auto& t : threats)
            if (t.covers(x, hitHalf)) c += t.weight;
        if (carrierX >= 0) c += std::fabs(x - carrierX) * 0.05f;
        return c;
    };
    const float here = std::min(hi, std::max(lo, pos.x));
    float best = here, bestCost = cost(here);
    const bool trapped = blocked(here);
    // Search outward from where the plane is, each way until the path is blocked.
    for (int dir = -1; dir <= 1; dir += 2) {
        for (float x = here + dir * 6.f; x >= lo - 0.01f && x <= hi + 0.01f; x += dir * 6.f) {
            if (!trapped && blocked(x)) break;
            float c = cost(x);
            if (c < bestCost) {
                bestCost = c;
                best = x;
            }
        }
    }
    return best;
}
