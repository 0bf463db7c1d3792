#pragma once
// Per-frame steps and timers. A timer fires at most once per frame, when the time since its last
// call reaches its interval, then counts from 0; the first frame after scheduling only starts the
// count. Only timers whose target node is running advance. Safe against a call-back scheduling,
// cancelling (itself included) or destroying targets while the scheduler walks its lists: changes
// during a walk follow the engine's PendingList pattern.
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/PendingList.h"

namespace engine {

class Node;

constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

// Identity of a timer: its target and its member function.
struct TimerKey {
    const void* target = nullptr;
    size_t type = 0;
    unsigned char fn[32] = {};

    template <class F>
    static TimerKey of(const void* target, F fn) {
        static_assert(sizeof(F) <= sizeof(TimerKey::fn), "member function pointer too large");
        TimerKey k;
        k.target = target;
        k.type = typeid(F).hash_code();
        std::memcpy(k.fn, &fn, sizeof(F));
        return k;
    }
    bool operator==(const TimerKey& o) const {
        return target == o.target && type == o.type && std::memcmp(fn, o.fn, sizeof(fn)) == 0;
    }
};

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    // interval 0 means every frame; delay > 0 defers the first call by that much.
    void schedule(Node* target, const TimerKey& key, std::function<void(float)> fn, float interval, unsigned repeat,
                  float delay);
    void unschedule(const TimerKey& key);
    bool isScheduled(const TimerKey& key) const;
    // Seconds of running time before the timer's next call (its delay or interval less what has
    // passed); negative when there is no such timer.
    double timeToNextCall(const TimerKey& key) const;
    void unscheduleAllForTarget(const Node* target);

    void scheduleUpdate(Node* target);
    void unscheduleUpdate(const Node* target);

    // Per-frame steps of all running targets in the order they were scheduled, then due timers.
    void runUpdates(float dt);
    void runTimers(double dt);

    size_t timerCount() const;

private:
    struct Timer;
    struct UpdateEntry;
    // The live timer of this key, pending ones included; null when none.
    Timer* findTimer(const TimerKey& key) const;
    // After a walk: the dead swept out, then the pending appended.
    void settleTimers();
    void settleUpdates();

    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<UpdateEntry>> updates_;
    PendingList<std::shared_ptr<Timer>> newTimers_;
    PendingList<std::shared_ptr<UpdateEntry>> newUpdates_;
    bool walkingTimers_ = false, walkingUpdates_ = false;
};

}  // namespace engine
