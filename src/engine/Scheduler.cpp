#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

namespace {
// Frame times are sums of 1/60 and intervals are floats (0.1f is not 0.1): the tolerance lets
// 30 frames count as exactly 0.5 s and 6 as 0.1 s.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

struct Scheduler::Timer {
    Node* target = nullptr;
    TimerKey key;
    std::function<void(float)> fn;
    double interval = 0;
    unsigned repeat = kRepeatForever;
    double delay = 0;
    double elapsed = 0;
    unsigned calls = 0;
    bool started = false;  // the first running frame only starts the count
    bool inDelay = false;
    bool alive = true;
};

struct Scheduler::UpdateEntry {
    Node* target = nullptr;
    bool alive = true;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    for (auto& t : timers_) t->alive = false;
    for (auto& u : updates_) u->alive = false;
}

void Scheduler::schedule(Node* target, const TimerKey& key, std::function<void(float)> fn, float interval,
                         unsigned repeat, float delay) {
    if (!target) return;
    for (auto& t : timers_) {
        if (t->alive && t->key == key) {
            t->interval = std::max(0.f, interval);
            return;
        }
    }
    auto t = std::make_shared<Timer>();
    t->target = target;
    t->key = key;
    t->fn = std::move(fn);
    t->interval = std::max(0.f, interval);
    t->repeat = repeat;
    t->delay = std::max(0.f, delay);
    t->inDelay = delay > 0.f;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const TimerKey& key) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const std::shared_ptr<Timer>& t) { return t->alive && t->key == key; });
    if (it == timers_.end()) return;
    (*it)->alive = false;
    timers_.erase(it);
}

bool Scheduler::isScheduled(const TimerKey& key) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const std::shared_ptr<Timer>& t) { return t->alive && t->key == key; });
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    auto it = std::remove_if(timers_.begin(), timers_.end(), [&](const std::shared_ptr<Timer>& t) {
        if (t->target != target) return false;
        t->alive = false;
        return true;
    });
    timers_.erase(it, timers_.end());
}

void Scheduler::scheduleUpdate(Node* target) {
    if (!target) return;
    for (auto& u : updates_)
        if (u->alive && u->target == target) return;
    auto u = std::make_shared<UpdateEntry>();
    u->target = target;
    updates_.push_back(std::move(u));
}

void Scheduler::unscheduleUpdate(const Node* target) {
    auto it = std::remove_if(updates_.begin(), updates_.end(), [&](const std::shared_ptr<UpdateEntry>& u) {
        if (u->target != target) return false;
        u->alive = false;
        return true;
    });
    updates_.erase(it, updates_.end());
}

void Scheduler::runUpdates(float dt) {
    // A snapshot: entries added meanwhile wait for the next frame, removed ones are skipped.
    std::vector<std::shared_ptr<UpdateEntry>> copy = updates_;
    for (auto& u : copy) {
        if (!u->alive || !u->target->isRunning()) continue;
        KeepAlive hold(u->target);
        u->target->update(dt);
    }
}

void Scheduler::runTimers(double dt) {
    std::vector<std::shared_ptr<Timer>> copy = timers_;
    for (auto& t : copy) {
        if (!t->alive || !t->target->isRunning()) continue;
        if (!t->started) {
            t->started = true;
            continue;
        }
        t->elapsed += dt;
        const double due = t->inDelay ? t->delay : t->interval;
        if (t->elapsed + kTimeEpsilon < due) continue;
        const float sinceLast = float(t->elapsed);
        t->elapsed = 0;
        t->inDelay = false;
        ++t->calls;
        // The last call removes the timer first, so the call-back may schedule it anew.
        if (t->repeat != kRepeatForever && t->calls > t->repeat) unschedule(t->key);
        KeepAlive hold(t->target);
        t->fn(sinceLast);
    }
}

size_t Scheduler::timerCount() const { return timers_.size(); }

}  // namespace engine
