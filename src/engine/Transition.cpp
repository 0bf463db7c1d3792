/*
 * Runs two scenes side by side for a set time and draws them as a fade or a slide. Entering starts
 * the incoming scene, update advances the clock, and finish marks the end once. That finished flag
 * decides whether onExit and cleanup also stop the incoming scene or leave it running.
 */
#include "engine/Transition.h"

#include "engine/DrawList.h"

namespace engine {

namespace {
// Absorbs rounding in the summed frame times: at 0.4999995 of 0.5 seconds the transition ends now,
// not a frame later.
constexpr double kTimeEpsilon = 1e-6;

void blackQuad(DrawList& out, const Affine& toWorld, const Size& s, float alpha) {
    if (alpha <= 0.f) return;
    // Adding 0.5 rounds to nearest: alpha 0.5 becomes 128. The cap keeps the value within a byte.
    out.addSolidRect(toWorld, s, Color4B(0, 0, 0, uint8_t(std::min(255.f, alpha * 255.f + 0.5f))));
}
}  // namespace

bool TransitionScene::init(double duration, Ref<Scene> in) {
    if (!Scene::init() || !in) return false;
    // A zero or negative duration makes getProgress return 1, and the first update finishes.
    duration_ = duration > 0 ? duration : 0;
    in_ = std::move(in);
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    elapsed_ = 0;
    finished_ = false;
    // Set before the incoming scene enters, so a slide has already moved it to its start position.
    onProgress(0);
    // The incoming scene starts now; the outgoing one is still running and stays so until the end.
    if (in_ && !in_->isRunning()) in_->onEnter();
    scheduleUpdate();
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (out_ && out_->isRunning()) out_->onExit();
    // Once finished, the incoming scene belongs to the stage and keeps running.
    if (!finished_ && in_ && in_->isRunning()) in_->onExit();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // When both are the same scene, this check keeps it from being cleaned up as the outgoing one.
    if (out_ && out_ != in_) out_->cleanup();
    out_.reset();
    if (!finished_ && in_) in_->cleanup();
}

void TransitionScene::update(float dt) {
    if (finished_) return;
    elapsed_ += double(dt);
    if (elapsed_ + kTimeEpsilon >= duration_) {
        elapsed_ = duration_;
        finish();
        return;
    }
    onProgress(getProgress());
}

void TransitionScene::finish() {
    if (finished_) return;
    finished_ = true;
    elapsed_ = duration_;
    onProgress(1);
    unscheduleUpdate();
}

Ref<TransitionFade> TransitionFade::create(double duration, Ref<Scene> in) {
    Ref<TransitionFade> t(new TransitionFade());
    if (!t->init(duration, std::move(in))) return {};
    return t;
}

void TransitionFade::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    const double p = getProgress();
    const Scene* shown = p < 0.5 ? out_.get() : in_.get();
    // At p = 0.25 the outgoing scene lies under half black, at 0.75 the incoming one does.
    if (shown) shown->visit(out, toWorld, opacity);
    // Black rises to full at half time, then clears.
    const double black = p < 0.5 ? p * 2 : (1 - p) * 2;
    blackQuad(out, toWorld, getContentSize(), float(black) * opacity);
}

Ref<TransitionSlideInT> TransitionSlideInT::create(double duration, Ref<Scene> in) {
    Ref<TransitionSlideInT> t(new TransitionSlideInT());
    if (!t->init(duration, std::move(in))) return {};
    return t;
}

void TransitionSlideInT::onProgress(double t) {
    if (!in_) return;
    const float h = getContentSize().height;
    // With y up and a height of 640, t = 0.25 puts the scene at 480, and t = 1 at 0.
    in_->setPosition(0, float(double(h) * (1 - t)));
}

void TransitionSlideInT::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    if (out_) out_->visit(out, toWorld, opacity);
    if (in_) in_->visit(out, toWorld, opacity);
}

}  // namespace engine
