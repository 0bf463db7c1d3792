#pragma once
// Actions that change a node over time, and the manager that advances them once a frame.
// Time carries over inside a sequence: a step that ends mid-frame hands the rest of the frame
// to the next step, so instant steps (call-backs) run in the frame in which the step before ends.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/PendingList.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;
class Animation;
class Sprite;

class Action : public Object {
public:
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds; returns the part of dt not used (> 0 only once done).
    virtual double advance(double dt) = 0;
    virtual bool isDone() const { return done_; }
    // Ends the action where it stands (clean-up, stopAction). Call-backs after this never come.
    virtual void stop();
    Node* getTarget() const { return target_; }
    virtual double getDuration() const { return 0; }
    bool isStopped() const { return stopped_; }

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    bool stopped_ = false;
};

// Actions of a fixed length whose effect is a function of progress t in [0, 1].
class IntervalAction : public Action {
public:
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    double getDuration() const override { return duration_; }
    double getElapsed() const { return elapsed_; }

protected:
    explicit IntervalAction(double duration) : duration_(duration) {}
    virtual void update(double t) = 0;
    double duration_;
    double elapsed_ = 0;
};

// Moves stack: when something else moves the node while a move runs (the finger steering a plane
// that is still flying in), that movement is kept and the rest of the path shifts with it. Left
// alone, a move ends exactly at its target.
class MoveTo : public IntervalAction {
public:
    static Ref<MoveTo> create(double duration, const Vec2& to);
    void startWithTarget(Node* target) override;

protected:
    MoveTo(double d, const Vec2& to) : IntervalAction(d), to_(to) {}
    void update(double t) override;
    Vec2 from_, to_, last_, offset_;
};

class MoveBy : public IntervalAction {
public:
    static Ref<MoveBy> create(double duration, const Vec2& delta);
    void startWithTarget(Node* target) override;

protected:
    MoveBy(double d, const Vec2& delta) : IntervalAction(d), delta_(delta) {}
    void update(double t) override;
    Vec2 from_, delta_, last_, offset_;
};

class ScaleTo : public IntervalAction {
public:
    static Ref<ScaleTo> create(double duration, float scale);
    void startWithTarget(Node* target) override;

protected:
    ScaleTo(double d, float s) : IntervalAction(d), to_(s) {}
    void update(double t) override;
    float fromX_ = 1, fromY_ = 1, to_;
};

class FadeOut : public IntervalAction {
public:
    static Ref<FadeOut> create(double duration);
    void startWithTarget(Node* target) override;

protected:
    explicit FadeOut(double d) : IntervalAction(d) {}
    void update(double t) override;
    uint8_t from_ = 255;
};

// Toggles visibility `times` times over the duration; restores the visibility it found when it ends.
class Blink : public IntervalAction {
public:
    static Ref<Blink> create(double duration, int times);
    void startWithTarget(Node* target) override;
    void stop() override;

protected:
    Blink(double d, int times) : IntervalAction(d), times_(times) {}
    void update(double t) override;
    int times_;
    bool originalVisible_ = true;
};

class Delay : public IntervalAction {
public:
    static Ref<Delay> create(double duration);

protected:
    explicit Delay(double d) : IntervalAction(d) {}
    void update(double) override {}
};

// Plays a frame animation on a Sprite target: each frame for the animation's delay, all frames
// `loops` times. At progress t of n frames the one shown is min(n*loops - 1, floor(t*n*loops)) mod n;
// the last frame stays when it ends.
class Animate : public IntervalAction {
public:
    static Ref<Animate> create(Animation* animation);
    void startWithTarget(Node* target) override;
    Animation* getAnimation() const { return animation_.get(); }

protected:
    explicit Animate(Animation* a);
    void update(double t) override;
    Ref<Animation> animation_;
    Sprite* sprite_ = nullptr;  // the target, found once when the animation starts
    int lastIndex_ = -1;
};

// An instant step that calls back with the target node and a data pointer.
class Call : public Action {
public:
    using Fn = std::function<void(Node*, void*)>;
    static Ref<Call> create(Fn fn, void* data = nullptr);
    template <class T>
    static Ref<Call> create(T* self, void (T::*fn)(Node*)) {
        return create([self, fn](Node* n, void*) { (self->*fn)(n); });
    }
    template <class T>
    static Ref<Call> create(T* self, void (T::*fn)(Node*, void*), void* data) {
        return create([self, fn](Node* n, void* d) { (self->*fn)(n, d); }, data);
    }
    template <class T>
    static Ref<Call> create(T* self, void (T::*fn)()) {
        return create([self, fn](Node*, void*) { (self->*fn)(); });
    }
    double advance(double dt) override;

protected:
    Call(Fn fn, void* data) : fn_(std::move(fn)), data_(data) {}
    Fn fn_;
    void* data_;
};

class Sequence : public Action {
public:
    static Ref<Sequence> create(std::vector<Ref<Action>> steps);
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    double getDuration() const override;

protected:
    explicit Sequence(std::vector<Ref<Action>> steps) : steps_(std::move(steps)) {}
    std::vector<Ref<Action>> steps_;
    size_t current_ = 0;
};

class RepeatForever : public Action {
public:
    static Ref<RepeatForever> create(Ref<Action> inner);
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void stop() override;

protected:
    explicit RepeatForever(Ref<Action> inner) : inner_(std::move(inner)) {}
    Ref<Action> inner_;
};

// Advances the actions of every running node once a frame, in the order the nodes first got one.
// A call-back may remove or destroy its own node, stop actions, or run new ones. An action run
// during frame k first advances in frame k + 1, by that frame's whole time (no empty first step):
// actions run during the walk wait in a PendingList until it ends.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    void add(Node* target, Ref<Action> action);
    void remove(Node* target, Action* action);
    void removeAllForTarget(Node* target);
    size_t countForTarget(const Node* target) const;
    void update(double dt);

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void compact();
    std::vector<std::unique_ptr<Entry>> entries_;
    PendingList<std::pair<Node*, Ref<Action>>> added_;
    std::unordered_map<const Node*, Entry*> index_;
    size_t dead_ = 0;  // entries of targets whose actions were all removed, not yet compacted
    bool updating_ = false;
};

}  // namespace engine
