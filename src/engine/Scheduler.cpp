/*
 * Keeps two lists, one of timers and one of per-frame updates, and walks each once per run.
 * Cancelling only clears an entry's alive flag, and while a list is being walked new entries wait
 * in its pending list, so the walk's indices stay valid. The settle step then drops the dead and
 * appends the pending; outside a walk, cancelling settles at once. Entries hold their node as a
 * bare pointer, so a node's entries must be cancelled before it goes away.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

namespace {
// Frame times are sums of 1/60 and intervals are floats (0.1f is not 0.1): the tolerance lets
// 30 frames count as exactly 0.5 s and 6 as 0.1 s.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// `elapsed` counts from the last call, or from the starting frame before the first one, and is
// compared with `delay` while inDelay is set and with `interval` afterwards. Once `alive` is false
// the target must not be touched, as the node may be gone.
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

// Dead timers are passed over, since during a walk a cancelled one can still sit in the list
// beside a new one of the same key. schedule looks here before adding, so a key has at most one
// live timer.
Scheduler::Timer* Scheduler::findTimer(const TimerKey& key) const {
    for (const auto* list : {&timers_, &newTimers_.items()})
        for (auto& t : *list)
            if (t->alive && t->key == key) return t.get();
    return nullptr;
}

// After a walk (or outside one): the dead swept out, then what was added meanwhile and still lives.
template <class E>
static void settle(std::vector<std::shared_ptr<E>>& v, PendingList<std::shared_ptr<E>>& pending) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const std::shared_ptr<E>& e) { return !e->alive; }), v.end());
    // An entry added and cancelled within the same walk is dropped here without having run.
    for (auto& e : pending.take())
        if (e->alive) v.push_back(std::move(e));
}

void Scheduler::settleTimers() { settle(timers_, newTimers_); }

void Scheduler::settleUpdates() { settle(updates_, newUpdates_); }

void Scheduler::schedule(Node* target, const TimerKey& key, std::function<void(float)> fn, float interval,
                         unsigned repeat, float delay) {
    if (!target) return;
    if (Timer* existing = findTimer(key)) {
        // Only the interval changes; the call-back, repeat count, delay and time already counted
        // stay. A timer 0.4 s into an interval of 1 s that is set to 0.5 s is due in 0.1 s.
        existing->interval = std::max(0.f, interval);
        return;
    }
    auto t = std::make_shared<Timer>();
    t->target = target;
    t->key = key;
    t->fn = std::move(fn);
    t->interval = std::max(0.f, interval);
    t->repeat = repeat;
    t->delay = std::max(0.f, delay);
    // The first call waits for the delay alone, not for delay plus interval: delay 2 and interval
    // 0.5 give calls 2 s, 2.5 s and 3 s after the starting frame.
    t->inDelay = delay > 0.f;
    if (walkingTimers_)
        newTimers_.push(std::move(t));
    else
        timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const TimerKey& key) {
    Timer* t = findTimer(key);
    if (!t) return;
    t->alive = false;
    if (!walkingTimers_) settleTimers();
}

bool Scheduler::isScheduled(const TimerKey& key) const { return findTimer(key) != nullptr; }

double Scheduler::timeToNextCall(const TimerKey& key) const {
    const Timer* t = findTimer(key);
    if (!t) return -1;
    // A timer that has not started yet reports its full delay or interval, without the frame that
    // starts the count.
    const double due = t->inDelay ? t->delay : t->interval;
    return std::max(0.0, due - t->elapsed);
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (const auto* list : {&timers_, &newTimers_.items()})
        for (auto& t : *list)
            if (t->target == target) t->alive = false;
    if (!walkingTimers_) settleTimers();
}

void Scheduler::scheduleUpdate(Node* target) {
    if (!target) return;
    for (const auto* list : {&updates_, &newUpdates_.items()})
        for (auto& u : *list)
            if (u->alive && u->target == target) return;
    auto u = std::make_shared<UpdateEntry>();
    u->target = target;
    if (walkingUpdates_)
        newUpdates_.push(std::move(u));
    else
        updates_.push_back(std::move(u));
}

void Scheduler::unscheduleUpdate(const Node* target) {
    for (const auto* list : {&updates_, &newUpdates_.items()})
        for (auto& u : *list)
            if (u->target == target) u->alive = false;
    if (!walkingUpdates_) settleUpdates();
}

void Scheduler::runUpdates(float dt) {
    // A call-back that runs the updates again gets nothing: a nested walk would settle the list
    // under the outer one.
    if (walkingUpdates_) return;
    walkingUpdates_ = true;
    // By index: nothing is added to or removed from the list during the walk.
    for (size_t i = 0; i < updates_.size(); ++i) {
        UpdateEntry* u = updates_[i].get();
        if (!u->alive || !u->target->isRunning()) continue;
        KeepAlive hold(u->target);
        u->target->update(dt);
    }
    walkingUpdates_ = false;
    settleUpdates();
}

void Scheduler::runTimers(double dt) {
    if (walkingTimers_) return;
    walkingTimers_ = true;
    for (size_t i = 0; i < timers_.size(); ++i) {
        std::shared_ptr<Timer> t = timers_[i];  // held: a call-back may destroy the target and its timers
        if (!t->alive || !t->target->isRunning()) continue;
        if (!t->started) {
            t->started = true;
            continue;
        }
        // Reached only while the target runs, so a paused target's timer keeps its count and goes
        // on from there.
        t->elapsed += dt;
        const double due = t->inDelay ? t->delay : t->interval;
        if (t->elapsed + kTimeEpsilon < due) continue;
        const float sinceLast = float(t->elapsed);
        // The overshoot is dropped, not carried over: at 1/60 s a frame, an interval of 0.04 s is
        // reached on the third frame, the call-back gets 0.05 and the count restarts at 0.
        t->elapsed = 0;
        t->inDelay = false;
        // This call is counted before the test, so `repeat` is the number of calls after the
        // first: 0 fires once, and with 2 the third call makes 3 > 2 and is the last.
        ++t->calls;
        // The last call retires the timer first, so the call-back may schedule it anew.
        if (t->repeat != kRepeatForever && t->calls > t->repeat) t->alive = false;
        KeepAlive hold(t->target);
        t->fn(sinceLast);
    }
    walkingTimers_ = false;
    settleTimers();
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto* list : {&timers_, &newTimers_.items()})
        for (auto& t : *list) n += t->alive ? 1 : 0;
    return n;
}

}  // namespace engine
