#pragma once
// The mouse and the fingers of every host as the runner's touches, so that the rules are written
// once: only the left mouse button presses, and the mouse drags only while it is down; each finger
// gets a small touch id of its own, the lowest free one from 1 (0 is the mouse's); a press is
// preceded by Control::Pointer (what keys held is let go); positions are window units (a desktop's
// mouse positions, a browser's CSS pixels) mapped through the runner's viewport. A host turns its
// own events into these calls and keeps only its tables of keys and pads.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Runner.h"
#include "engine/Touch.h"
#include "engine/Viewport.h"

namespace engine {

class PointerInput {
public:
    using Post = std::function<void(const HostEvent&)>;
    using ViewportOf = std::function<Viewport()>;
    static constexpr int kMouseTouch = 0;

    PointerInput(Post post, ViewportOf viewport) : post_(std::move(post)), viewport_(std::move(viewport)) {}
    explicit PointerInput(Runner& runner);

    // A mouse button went down (Began) or up (Ended), or the mouse moved (Moved: the button is not
    // looked at).
    void mouse(TouchPhase phase, bool leftButton, const Vec2& window);
    // A finger, by the host's own id for it; one the front end does not know is ignored unless it
    // begins.
    void finger(TouchPhase phase, int64_t hostId, const Vec2& window);

    bool mouseDown() const { return mouseDown_; }

private:
    void touch(TouchPhase phase, int id, const Vec2& window);
    int fingerId(TouchPhase phase, int64_t hostId);

    Post post_;
    ViewportOf viewport_;
    std::vector<std::pair<int64_t, int>> fingers_;  // host id -> touch id
    bool mouseDown_ = false;
};

}  // namespace engine
