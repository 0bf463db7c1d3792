/*
 * Changes nodes over time, and steps the running actions once a frame. ActionManager::update gives
 * the frame time to each action's advance, which returns the part it did not use, so that a
 * sequence or a repeat can spend it on what follows. Timed actions turn their elapsed time into a
 * progress that ends at exactly 1 and set the node from it in update. startWithTarget has to come
 * first, as it records the start values. A call-back may stop actions or destroy nodes in
 * mid-walk, so the code holds references, tests its flags again after each step and puts additions
 * off until the walk is over.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Animation.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

namespace {
// Frame times are sums of 1/60 and durations may come from floats: the tolerance lets 30 frames
// end a 0.5 s action, and 6 a 0.1f one, exactly.
constexpr double kTimeEpsilon = 1e-6;
// Bounds the steps one frame may run, in case a repeated action takes no time at all.
constexpr int kMaxRepeatsPerFrame = 10000;
}  // namespace

// --- Action ------------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    // Both flags are cleared so that one action object can run again, as RepeatForever needs.
    target_ = target;
    done_ = false;
    stopped_ = false;
}

void Action::stop() { stopped_ = true; }

// --- IntervalAction ----------------------------------------------------------------------

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

// Returns the time left over: with 0.49 s of a 0.5 s action gone, a step of 0.02 s ends it and
// gives back 0.01 s. An action already done or stopped gives all of dt back.
double IntervalAction::advance(double dt) {
    if (done_ || stopped_) return dt;
    elapsed_ += dt;
    if (elapsed_ + kTimeEpsilon >= duration_) {
        // The tolerance can end the action slightly early, which would make the difference
        // negative.
        const double rest = std::max(0.0, elapsed_ - duration_);
        elapsed_ = duration_;
        done_ = true;
        update(1.0);
        return rest;
    }
    update(duration_ > 0 ? elapsed_ / duration_ : 1.0);
    return 0;
}

// --- MoveTo / MoveBy ---------------------------------------------------------------------

Ref<MoveTo> MoveTo::create(double duration, const Vec2& to) { return Ref<MoveTo>(new MoveTo(duration, to)); }

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    from_ = target ? target->getPosition() : Vec2();
    last_ = from_;
    offset_ = Vec2();
}

// Sets the planned position plus whatever others have moved the node by. Going from 0 to 100, at t
// = 0.5 the plan is 50; if something else pushed the node by 10 meanwhile, it is put at 60 and
// ends at 110. The outside move has to be measured before setPosition, and last_ read after it, or
// the action would take its own step for a push.
void MoveTo::update(double t) {
    if (!target_) return;
    offset_ += target_->getPosition() - last_;  // moved by someone else since the last step: keep it
    Vec2 p = t >= 1.0
                 ? to_
                 : Vec2(float(from_.x + (double(to_.x) - from_.x) * t), float(from_.y + (double(to_.y) - from_.y) * t));
    target_->setPosition(p + offset_);
    last_ = target_->getPosition();
}

Ref<MoveBy> MoveBy::create(double duration, const Vec2& delta) { return Ref<MoveBy>(new MoveBy(duration, delta)); }

void MoveBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    from_ = target ? target->getPosition() : Vec2();
    last_ = from_;
    offset_ = Vec2();
}

// Works from the start point, not by adding small steps, so rounding does not pile up. Two of
// these on one node add up, as each sees the other's steps as outside moves: deltas of 10 and 20
// end 30 away.
void MoveBy::update(double t) {
    if (!target_) return;
    offset_ += target_->getPosition() - last_;
    target_->setPosition(Vec2(float(from_.x + double(delta_.x) * t), float(from_.y + double(delta_.y) * t)) + offset_);
    last_ = target_->getPosition();
}

// --- ScaleTo -----------------------------------------------------------------------------

Ref<ScaleTo> ScaleTo::create(double duration, float scale) { return Ref<ScaleTo>(new ScaleTo(duration, scale)); }

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target) {
        // The two axes start apart, since the node may be scaled unevenly, and both end at to_.
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
}

void ScaleTo::update(double t) {
    if (!target_) return;
    if (t >= 1.0) {
        target_->setScaleX(to_);
        target_->setScaleY(to_);
        return;
    }
    target_->setScaleX(float(fromX_ + (double(to_) - fromX_) * t));
    target_->setScaleY(float(fromY_ + (double(to_) - fromY_) * t));
}

// --- FadeOut -----------------------------------------------------------------------------

Ref<FadeOut> FadeOut::create(double duration) { return Ref<FadeOut>(new FadeOut(duration)); }

void FadeOut::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    from_ = target ? target->getOpacity() : 255;
}

// Fades from the opacity at the start, not from full: from 200, t = 0.25 gives 150. The two clamps
// keep the value within what a uint8_t can hold.
void FadeOut::update(double t) {
    if (!target_) return;
    const double o = double(from_) * (1.0 - std::min(1.0, t));
    target_->setOpacity(uint8_t(std::lround(std::max(0.0, o))));
}

// --- Blink -------------------------------------------------------------------------------

Ref<Blink> Blink::create(double duration, int times) { return Ref<Blink>(new Blink(duration, times)); }

void Blink::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    originalVisible_ = target ? target->isVisible() : true;
}

// Each blink is hidden for its first half and shown for its second. With 2 blinks a slice is 0.5,
// so t = 0.1 hides the node, 0.3 shows it and 0.6 hides it again. The end brings back the
// visibility found at the start. Testing times_ first also avoids a division by zero.
void Blink::update(double t) {
    if (!target_) return;
    if (t >= 1.0 || times_ <= 0) {
        target_->setVisible(originalVisible_);
        return;
    }
    const double slice = 1.0 / times_;
    const double m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

// Stopped midway, the node could be left hidden, so its visibility is put back. After the end or
// an earlier stop it is left alone, as others may have changed it since. The test has to come
// before the base class sets stopped_.
void Blink::stop() {
    if (!done_ && !stopped_ && target_) target_->setVisible(originalVisible_);
    IntervalAction::stop();
}

// --- Delay -------------------------------------------------------------------------------

Ref<Delay> Delay::create(double duration) { return Ref<Delay>(new Delay(duration)); }

// --- Animate -----------------------------------------------------------------------------

Animate::Animate(Animation* a) : IntervalAction(a ? a->getDuration() : 0), animation_(a) {}

Ref<Animate> Animate::create(Animation* animation) { return Ref<Animate>(new Animate(animation)); }

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Null when the node is not a sprite; update then changes nothing, though the time still runs.
    sprite_ = dynamic_cast<Sprite*>(target);
    // No frame has this index, so the first update sets a frame even when it is frame 0.
    lastIndex_ = -1;
}

void Animate::update(double t) {
    if (!animation_ || !target_) return;
    const auto& frames = animation_->getFrames();
    if (frames.empty()) return;
    Sprite* sprite = sprite_;
    if (!sprite) return;
    // The frame shown at progress t of all loops; doubles keep 0xFFFFFFFF loops exact enough.
    const double n = double(frames.size());
    const double total = n * double(animation_->getLoops());
    if (total <= 0) return;
    // With 4 frames and 2 loops the total is 8: t = 0.6 gives step 4, which is frame 0 of the
    // second loop. At t = 1 the cap holds the step at 7, so the animation rests on frame 3 and
    // does not wrap to frame 0.
    const double step = std::min(total - 1, std::floor(std::max(0.0, t) * total + kTimeEpsilon));
    const int index = int(std::fmod(step, n));
    if (index == lastIndex_) return;
    lastIndex_ = index;
    sprite->setSpriteFrame(frames[size_t(index)].get());
}

// --- Call --------------------------------------------------------------------------------

Ref<Call> Call::create(Fn fn, void* data) { return Ref<Call>(new Call(std::move(fn), data)); }

double Call::advance(double dt) {
    if (done_ || stopped_) return dt;
    // Set before the call, so that advancing this action again from inside the call-back does not
    // run it twice. The call takes no time, so all of dt is returned.
    done_ = true;
    Ref<Call> keep(this);  // the call-back may destroy the node and every other owner
    KeepAlive hold(target_);
    if (fn_) fn_(target_, data_);
    return dt;
}

// --- Sequence ----------------------------------------------------------------------------

Ref<Sequence> Sequence::create(std::vector<Ref<Action>> steps) {
    // Null steps are dropped here; the other methods use the steps without testing them.
    steps.erase(std::remove_if(steps.begin(), steps.end(), [](const Ref<Action>& a) { return !a; }), steps.end());
    return Ref<Sequence>(new Sequence(std::move(steps)));
}

void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    current_ = 0;
    // Later steps start only when their turn comes, so a MoveTo in second place begins where the
    // first step left the node.
    if (!steps_.empty()) steps_[0]->startWithTarget(target);
}

double Sequence::advance(double dt) {
    if (done_ || stopped_) return dt;
    Ref<Sequence> keep(this);
    double rest = dt;
    while (current_ < steps_.size()) {
        // A reference of its own, so the step outlives its advance whatever a call-back does to
        // the list.
        Ref<Action> step = steps_[current_];
        rest = step->advance(rest);
        // A call-back stopped this sequence (its node removed with clean-up, or destroyed):
        // the target may be gone, so touch nothing more.
        if (stopped_) return 0;
        if (!step->isDone()) return 0;
        ++current_;
        if (current_ < steps_.size()) steps_[current_]->startWithTarget(target_);
    }
    done_ = true;
    return rest;
}

void Sequence::stop() {
    // Only the current step is running. It must hear of the stop, as a Blink, for one, restores
    // the node there.
    if (!stopped_ && !done_ && current_ < steps_.size()) steps_[current_]->stop();
    Action::stop();
}

double Sequence::getDuration() const {
    double d = 0;
    for (auto& s : steps_) d += s->getDuration();
    return d;
}

// --- RepeatForever -----------------------------------------------------------------------

Ref<RepeatForever> RepeatForever::create(Ref<Action> inner) {
    return Ref<RepeatForever>(new RepeatForever(std::move(inner)));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

// A 0.1 s inner action in a frame of 0.25 s runs two full rounds and 0.05 s of a third. This
// action never becomes done by itself; it ends only when stopped.
double RepeatForever::advance(double dt) {
    if (done_ || stopped_ || !inner_) return dt;
    Ref<RepeatForever> keep(this);
    double rest = dt;
    for (int i = 0; i < kMaxRepeatsPerFrame; ++i) {
        rest = inner_->advance(rest);
        if (stopped_) return 0;
        if (!inner_->isDone()) return 0;
        // Starting again records new start values, so a repeated MoveBy carries on from where the
        // node is now.
        inner_->startWithTarget(target_);
        // An instant inner action runs once a frame; a timed one carries the rest of the frame.
        if (inner_->getDuration() <= 0 || rest <= kTimeEpsilon) return 0;
    }
    return 0;
}

void RepeatForever::stop() {
    if (!stopped_ && inner_) inner_->stop();
    Action::stop();
}

// --- ActionManager -----------------------------------------------------------------------

struct ActionManager::Entry {
    // A plain pointer, which update reads while alive is true; removeAllForTarget therefore has to
    // run before the node is gone.
    Node* target = nullptr;
    std::vector<Ref<Action>> actions;
    // Cleared by removeAllForTarget. The entry itself stays until compact, so the update walk can
    // still look at it after a call-back.
    bool alive = true;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

// Does not call startWithTarget. During an update the action waits in added_, since a new entry
// would grow the list being walked, and gets its first time in the next update.
void ActionManager::add(Node* target, Ref<Action> action) {
    if (!target || !action) return;
    if (updating_) {
        added_.push({target, std::move(action)});
        return;
    }
    Entry* e = find(target);
    if (!e) {
        entries_.push_back(std::make_unique<Entry>());
        e = entries_.back().get();
        e->target = target;
        index_[target] = e;
    }
    e->actions.push_back(std::move(action));
}

void ActionManager::remove(Node* target, Action* action) {
    auto& pending = added_.items();
    auto p = std::find_if(pending.begin(), pending.end(), [&](const auto& a) { return a.second.get() == action; });
    if (p != pending.end()) {
        // Keeps the action alive past the erase, so stop runs on a live object that is already off
        // the list.
        Ref<Action> keep = std::move(p->second);
        pending.erase(p);
        keep->stop();
        return;
    }
    Entry* e = find(target);
    if (!e) return;
    auto it =
        std::find_if(e->actions.begin(), e->actions.end(), [&](const Ref<Action>& a) { return a.get() == action; });
    if (it == e->actions.end()) return;
    Ref<Action> keep = *it;
    e->actions.erase(it);
    keep->stop();
}

void ActionManager::removeAllForTarget(Node* target) {
    if (!added_.empty()) {
        // The waiting actions are taken off the list before any is stopped, so code run by a stop
        // finds the list whole.
        std::vector<Ref<Action>> stopped;
        auto& pending = added_.items();
        for (auto& a : pending)
            if (a.first == target) stopped.push_back(std::move(a.second));
        pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const auto& a) { return a.first == target; }),
                      pending.end());
        for (auto& a : stopped) a->stop();
    }
    Entry* e = find(target);
    if (!e) return;
    std::vector<Ref<Action>> taken = std::move(e->actions);
    e->actions.clear();
    e->alive = false;
    // An action added for this node later gets a new entry and never joins the dead one.
    index_.erase(target);
    for (auto& a : taken) a->stop();
    // Compacting at every stop made taking n nodes away cost n walks of the list; dead entries are
    // skipped until they are half of it (and the frame's walk compacts anyway).
    ++dead_;
    // With 10 entries the fifth dead one does not compact yet, the sixth does. During an update it
    // must not happen, as the walk goes by index.
    if (!updating_ && dead_ * 2 > entries_.size()) compact();
}

// Counts waiting actions too, but not those that have ended and are yet to be swept out.
size_t ActionManager::countForTarget(const Node* target) const {
    auto running = [](const Ref<Action>& a) { return !a->isDone() && !a->isStopped(); };
    size_t n = 0;
    for (auto& a : added_.items())
        if (a.first == target && running(a.second)) ++n;
    Entry* e = find(target);
    if (!e) return n;
    return n + size_t(std::count_if(e->actions.begin(), e->actions.end(), running));
}

void ActionManager::update(double dt) {
    if (updating_) return;
    updating_ = true;
    // Actions run during the walk wait in added_; the walk sees the entries it started with.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        // A node that is not running keeps its actions, but they get no time until it runs again.
        if (!e->alive || !e->target->isRunning()) continue;
        if (e->actions.size() == 1) {
            // Most nodes run one action: held by itself, without a copy of the list.
            Ref<Action> a = e->actions.front();
            if (!a->isDone() && !a->isStopped()) a->advance(dt);
        } else {
            // A call-back may remove actions from the entry's own list, which would upset a loop
            // over it; the copy also keeps each action alive.
            std::vector<Ref<Action>> snapshot = e->actions;
            for (auto& a : snapshot) {
                // The previous call-back may have destroyed the node or taken it off the stage.
                if (!e->alive || !e->target->isRunning()) break;
                if (a->isDone() || a->isStopped()) continue;
                a->advance(dt);
            }
        }
        if (e->alive) {
            auto& v = e->actions;
            v.erase(
                std::remove_if(v.begin(), v.end(), [](const Ref<Action>& a) { return a->isDone() || a->isStopped(); }),
                v.end());
        }
    }
    // Has to be cleared before the waiting actions are added, or add would put them back in the
    // queue.
    updating_ = false;
    for (auto& [target, action] : added_.take()) add(target, std::move(action));
    compact();
}

void ActionManager::compact() {
    auto it = std::remove_if(entries_.begin(), entries_.end(), [&](const std::unique_ptr<Entry>& e) {
        if (e->alive && !e->actions.empty()) return false;
        // Only a living entry is taken out of the index. A dead one left it when it died, and its
        // node may have a new entry there by now, which this would lose.
        if (e->alive) index_.erase(e->target);
        return true;
    });
    entries_.erase(it, entries_.end());
    dead_ = 0;
}

}  // namespace engine
