/*
 * Builds one game's services, runs its frame loop and switches its scenes. Requests to replace,
 * push or pop a scene only fill pending_ and change_; tickOnce applies them at the start of the
 * next tick, so between two ticks the last request wins. Only runWithScene on an idle stage enters
 * a scene at once. A scene that is gone sets sceneLeft_, which the following tick reads to sweep
 * unused textures. Touches reach the running scene directly, outside the tick.
 */
#include "engine/Stage.h"

#include <algorithm>

#include <cmath>

#include "engine/DrawList.h"
#include "engine/FileUtils.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/Transition.h"

namespace engine {

namespace {
Stage* s_current = nullptr;
}  // namespace

Stage::Stage(const StageServices& services) : services_(services) {
    if (!services_.storage) {
        ownStorage_ = std::make_unique<DirectoryStorage>(services_.writablePath);
        services_.storage = ownStorage_.get();
    }
    // Read back from the storage, whose path ends with '/', so the settings file name can be
    // appended as it is. The services after it are built in order of need: files, then textures,
    // then frames.
    services_.writablePath = services_.storage->getPath();
    files_ = std::make_unique<FileUtils>(services_.writablePath, services_.resources);
    store_ = std::make_unique<KeyValueStore>(files_->getWritablePath() + KeyValueStore::kFileName, services_.storage);
    textures_ = std::make_unique<TextureCache>(*files_);
    frames_cache_ = std::make_unique<FrameCache>(*files_, *textures_);
}

Stage::~Stage() {
    // Nodes unregister through Stage::current() as they go, so be current while tearing down.
    Stage* previous = s_current;
    s_current = this;
    pending_.reset();
    beforeTick_ = nullptr;
    touchObserver_ = nullptr;
    if (running_) {
        Ref<Scene> scene = std::move(running_);
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
    }
    // These scenes had their onExit when another was pushed over them, so only cleanup is left.
    for (auto& under : pushed_) under->cleanup();
    pushed_.clear();
    touches_.cancelAll();
    animations_.removeAll();
    if (frames_cache_) frames_cache_->removeAll();
    if (textures_) textures_->removeAll();
    // Destroying a stage that is not the installed one leaves the installed one in place.
    s_current = previous == this ? nullptr : previous;
}

Stage* Stage::current() { return s_current; }

void Stage::install(Stage* stage) { s_current = stage; }

void Stage::setView(Ref<View> view) { view_ = std::move(view); }

float Stage::getContentScale() const {
    return Viewport::fit(view_ ? view_->getFrameSize() : Size(), winSize_).getContentScale();
}

void Stage::setDesignResolutionSize(float width, float height, ResolutionPolicy /*policy*/) {
    const Size frame = view_ ? view_->getFrameSize() : Size();
    if (frame.width > 0 && frame.height > 0) {
        // The height argument has no effect here. The result is not worked out again when the
        // view's frame size changes later; that takes another call.
        winSize_ = fixedWidthDesignSize(frame, width);
    } else {
        // No view (or one without a size yet): the design size as asked.
        winSize_ = Size(width, height);
    }
}

// --- scenes ------------------------------------------------------------------------------

void Stage::runWithScene(Ref<Scene> scene) {
    if (!scene) return;
    if (running_) {
        log("Stage::runWithScene: a scene is already running; replacing it instead");
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    running_->onEnter();
}

void Stage::replaceScene(Ref<Scene> scene) {
    if (!scene) return;
    pending_ = std::move(scene);
    change_ = Change::Replace;
}

void Stage::pushScene(Ref<Scene> scene) {
    if (!scene) return;
    pending_ = std::move(scene);
    change_ = Change::Push;
}

void Stage::popScene() {
    if (pushed_.empty()) return;
    // Only looks at the top; applyPendingScene removes it. Two calls before one tick therefore go
    // back one scene, not two.
    pending_ = pushed_.back();
    change_ = Change::Pop;
}

Scene* Stage::getTargetScene() const {
    Scene* s = pending_ ? pending_.get() : running_.get();
    if (auto* t = dynamic_cast<TransitionScene*>(s)) return t->getInScene();
    return s;
}

void Stage::applyPendingScene() {
    if (!pending_) return;
    // Taken out before any onExit or onEnter runs, so a change requested from inside those fills
    // pending_ afresh and waits for the next tick.
    Ref<Scene> next = std::move(pending_);
    Ref<Scene> old = running_;
    if (next == old) return;  // already showing it
    touches_.cancelAll();
    ++sceneChanges_;
    if (change_ == Change::Push && old) {
        // No cleanup on this path, since popScene must bring the scene back as it was. A push with
        // nothing running falls through and enters like a replacement.
        if (old->isRunning()) old->onExit();
        pushed_.push_back(old);
        running_ = next;
        next->onEnter();
        return;
    }
    if (change_ == Change::Pop) {
        // The entry removed is the scene being returned to; next still holds it.
        pushed_.pop_back();
    } else {
        for (auto& under : pushed_) under->cleanup();
        if (!pushed_.empty()) sceneLeft_ = true;
        pushed_.clear();
    }
    if (auto* transition = dynamic_cast<TransitionScene*>(next.get())) {
        // The outgoing scene keeps running under the transition until it ends.
        transition->setOutScene(old.get());
        running_ = next;
        next->onEnter();
        return;
    }
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
        sceneLeft_ = true;
    }
    running_ = next;
    next->onEnter();
}

// --- loop --------------------------------------------------------------------------------

void Stage::pause() { paused_ = true; }
void Stage::resume() { paused_ = false; }
void Stage::stopAnimation() { animating_ = false; }
void Stage::startAnimation() { animating_ = true; }
void Stage::end() { ended_ = true; }

void Stage::tick(double dt) {
    // With 4 ticks per frame and dt 0.02, four steps of 0.02 run, not one of 0.08, so each step is
    // the same as at normal speed.
    for (int i = 0; i < ticksPerFrame_; ++i) tickOnce(dt);
}

void Stage::tickOnce(double dt) {
    if (ended_ || !animating_) return;
    if (beforeTick_) {
        auto hook = beforeTick_;  // it may replace itself
        hook();
    }
    // A tick after a scene went, its nodes are gone too, and with them the holds on its pictures.
    if (sceneLeft_ && dropsUnusedPictures_ && textures_) textures_->removeUnused();
    // Cleared before the pending change, which may set it again: a scene replaced in tick 10 has
    // its textures swept in tick 11. Clearing it afterwards would lose that mark.
    sceneLeft_ = false;
    applyPendingScene();
    if (!paused_) {
        actions_.update(dt);
        scheduler_.runUpdates(float(dt));
        scheduler_.runTimers(dt);
        // A finished transition hands over: the incoming scene is already running.
        if (auto* transition = dynamic_cast<TransitionScene*>(running_.get()); transition && transition->isFinished()) {
            // transition is a plain pointer, and running_ may be the last hold on it; this keeps
            // it alive through onExit and cleanup.
            Ref<Scene> keep = running_;
            running_ = transition->getInScene();
            touches_.cancelAll();
            transition->onExit();
            transition->cleanup();
            sceneLeft_ = true;
        }
    }
    ++frames_;
    totalTime_ += dt;
}

void Stage::draw(DrawList& out) const {
    if (running_) running_->visit(out, Affine::identity(), 1.f);
}

// --- input -------------------------------------------------------------------------------

void Stage::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    // Touches during a transition are dropped before the observer, so it hears none that the scene
    // would not get.
    if (!running_ || dynamic_cast<TransitionScene*>(running_.get())) return;
    Ref<Scene> keep = running_;
    Vec2 at = location;
    if (touchObserver_) {
        auto observer = touchObserver_;  // it may replace itself
        observer(phase, id, at);
    }
    touches_.dispatch(running_.get(), phase, id, at, winSize_.height);
}

// Skips the observer and the transition check of dispatchTouch, but shares touches_, so a scene
// change cancels these touches too.
void Stage::dispatchTouchTo(Node* root, TouchPhase phase, int id, const Vec2& location) {
    if (!root) return;
    Ref<Node> keep(root);
    touches_.dispatch(root, phase, id, location, winSize_.height);
}

}  // namespace engine
