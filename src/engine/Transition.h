#pragma once
// Scene transitions: a scene that shows the outgoing and the incoming scene for N seconds, then
// hands the stage to the incoming one. Touches are not delivered while one runs.
#include <algorithm>

#include "engine/Layer.h"

namespace engine {

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    double getDuration() const { return duration_; }
    bool isFinished() const { return finished_; }
    // Stage calls these.
    void setOutScene(Scene* out) { out_ = out; }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;

    // Progress in [0, 1] of the time run so far.
    double getProgress() const { return duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0; }

protected:
    using Node::init;  // the plain one stays callable beside this one
    bool init(double duration, Ref<Scene> in);
    void finish();
    // Called on every advance (and with 1 when finished), before drawing reads the state.
    virtual void onProgress(double /*t*/) {}
    double duration_ = 0, elapsed_ = 0;
    Ref<Scene> in_, out_;
    bool finished_ = false;
};

// Fades the outgoing scene to black over the first half, then the incoming scene in from black.
class TransitionFade : public TransitionScene {
public:
    static Ref<TransitionFade> create(double duration, Ref<Scene> in);
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;
};

// The incoming scene slides down from above the top edge over the outgoing one.
class TransitionSlideInT : public TransitionScene {
public:
    static Ref<TransitionSlideInT> create(double duration, Ref<Scene> in);
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;

protected:
    void onProgress(double t) override;
};

}  // namespace engine
