/*
 * Turns mouse and finger input into the runner's touch events. mouse and finger decide which input
 * counts and under which touch id, then both go through touch, which maps the position and posts
 * the event. The mouse button state and the table of active fingers carry over between calls.
 */
#include "engine/PointerInput.h"

#include <algorithm>

namespace engine {

// Both lambdas hold the runner by reference, so it must outlive this object.
PointerInput::PointerInput(Runner& runner)
    : PointerInput([&runner](const HostEvent& e) { runner.post(e); }, [&runner] { return runner.viewport(); }) {}

void PointerInput::mouse(TouchPhase phase, bool leftButton, const Vec2& window) {
    switch (phase) {
        case TouchPhase::Began:
            if (!leftButton) return;
            mouseDown_ = true;
            break;
        case TouchPhase::Moved:
            if (!mouseDown_) return;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            // A cancel ends the drag whatever the button argument says; a release counts only for
            // the left button.
            if (!mouseDown_ || (phase == TouchPhase::Ended && !leftButton)) return;
            mouseDown_ = false;
            break;
    }
    touch(phase, kMouseTouch, window);
}

void PointerInput::finger(TouchPhase phase, int64_t hostId, const Vec2& window) {
    const int id = fingerId(phase, hostId);
    if (id > 0) touch(phase, id, window);
}

int PointerInput::fingerId(TouchPhase phase, int64_t hostId) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [hostId](auto& f) { return f.first == hostId; });
    if (it == fingers_.end()) {
        if (phase != TouchPhase::Began) return -1;
        // With ids 1 and 3 in use, a new finger gets 2.
        int id = kMouseTouch + 1;
        while (std::any_of(fingers_.begin(), fingers_.end(), [id](auto& f) { return f.second == id; })) ++id;
        fingers_.emplace_back(hostId, id);
        return id;
    }
    // The id is copied first because erase invalidates the iterator.
    const int id = it->second;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) fingers_.erase(it);
    return id;
}

void PointerInput::touch(TouchPhase phase, int id, const Vec2& window) {
    if (phase == TouchPhase::Began) post_(HostEvent::press(Control::Pointer, true));
    post_(HostEvent::touch(phase, id, viewport_().windowToDesign(window)));
}

}  // namespace engine
