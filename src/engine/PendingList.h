#pragma once
// Changes made while the engine walks one of its lists (a call-back that schedules, runs an action,
// posts an event) never touch the list under the walk. The one pattern for them, used by the
// runner's events, the scheduler's timers and steps, the action manager and the touch dispatcher:
//   - what is added during a walk goes to a pending list;
//   - after the walk the walker takes the pending list out (leaving it empty) and then runs what it
//     took: appends the entries, delivers the events. What that adds waits for the next time;
//   - what is removed during a walk is marked dead at once (walks skip it) and swept out after.
// So a walk sees exactly the entries it started with, and nothing added during it runs in it.
#include <utility>
#include <vector>

namespace engine {

template <class T>
class PendingList {
public:
    void push(T item) { items_.push_back(std::move(item)); }
    bool empty() const { return items_.empty(); }
    // What is pending, for look-ups (is this timer already scheduled?).
    const std::vector<T>& items() const { return items_; }
    std::vector<T>& items() { return items_; }
    // Takes everything pending out, leaving the list empty.
    std::vector<T> take() {
        std::vector<T> out;
        out.swap(items_);
        return out;
    }

private:
    std::vector<T> items_;
};

}  // namespace engine
