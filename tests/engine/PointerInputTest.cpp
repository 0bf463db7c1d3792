// The pointer front end every host hands its mouse and fingers to: which mouse events press and
// drag, the touch ids fingers get, the Pointer control ahead of each press, the mapping of window
// units to design points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PointerInput.h"

using namespace engine;

namespace {

// One host call: the mouse (finger < 0) or a finger by its host id.
struct Call {
    TouchPhase phase;
    int64_t finger;
    bool left;
};

Call mouse(TouchPhase phase, bool left = true) { return {phase, -1, left}; }
Call finger(TouchPhase phase, int64_t id) { return {phase, id, true}; }

std::string describe(const HostEvent& e) {
    if (e.type == HostEvent::Type::Control) return e.control == Control::Pointer && e.down ? "pointer" : "control";
    const char* phase = e.type == HostEvent::Type::TouchBegan   ? "began"
                        : e.type == HostEvent::Type::TouchMoved ? "moved"
                        : e.type == HostEvent::Type::TouchEnded ? "ended"
                                                                : "cancelled";
    return std::string(phase) + " " + std::to_string(e.touchId);
}

std::vector<std::string> run(const std::vector<Call>& calls) {
    std::vector<std::string> seen;
    PointerInput input([&](const HostEvent& e) { seen.push_back(describe(e)); },
                       [] { return Viewport::fit(Size(540, 960), Size(540, 960)); });
    for (const Call& c : calls) {
        if (c.finger < 0)
            input.mouse(c.phase, c.left, {10, 10});
        else
            input.finger(c.phase, c.finger, {10, 10});
    }
    return seen;
}

TEST(PointerInput, MousePressesAndDragsWithTheLeftButtonOnlyAndFingersGetTheirOwnIds) {
    using P = TouchPhase;
    const struct {
        const char* name;
        std::vector<Call> calls;
        std::vector<std::string> want;
    } cases[] = {
        {"a left click drags the mouse's touch",
         {mouse(P::Began), mouse(P::Moved), mouse(P::Ended)},
         {"pointer", "began 0", "moved 0", "ended 0"}},
        // A right click neither presses nor announces a press, so the keys held stay held.
        {"a right click is nothing", {mouse(P::Began, false), mouse(P::Moved), mouse(P::Ended, false)}, {}},
        {"the mouse moving with no button down is nothing", {mouse(P::Moved), mouse(P::Ended)}, {}},
        {"a right button let go mid-drag does not end it",
         {mouse(P::Began), mouse(P::Ended, false), mouse(P::Moved), mouse(P::Ended)},
         {"pointer", "began 0", "moved 0", "ended 0"}},
        {"the first finger is 1, never the mouse's 0, even while the mouse is down",
         {mouse(P::Began), finger(P::Began, 0), finger(P::Moved, 0), finger(P::Ended, 0), mouse(P::Ended)},
         {"pointer", "began 0", "pointer", "began 1", "moved 1", "ended 1", "ended 0"}},
        {"a lifted finger's id is the next new finger's (the lowest free one)",
         {finger(P::Began, 700), finger(P::Began, 701), finger(P::Ended, 700), finger(P::Began, 702),
          finger(P::Began, 703), finger(P::Cancelled, 701), finger(P::Cancelled, 702), finger(P::Cancelled, 703)},
         {"pointer", "began 1", "pointer", "began 2", "ended 1", "pointer", "began 1", "pointer", "began 3",
          "cancelled 2", "cancelled 1", "cancelled 3"}},
        {"a finger never seen to begin is ignored",
         {finger(P::Moved, 9), finger(P::Ended, 9), finger(P::Began, 9), finger(P::Ended, 9), finger(P::Ended, 9)},
         {"pointer", "began 1", "ended 1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.calls), c.want) << c.name;
}

TEST(PointerInput, PositionsAreWindowUnitsMappedThroughTheViewport) {
    // A high-DPI window: 400 x 400 window units over 800 x 800 pixels, the design 50 x 100 centred.
    std::vector<HostEvent> seen;
    PointerInput input([&](const HostEvent& e) { seen.push_back(e); },
                       [] { return Viewport::fit(Size(800, 800), Size(50, 100), Size(400, 400)); });
    input.mouse(TouchPhase::Began, true, {100, 400});
    input.mouse(TouchPhase::Moved, false, {200, 200});
    input.finger(TouchPhase::Began, 5, {300, 0});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].location, Vec2(0, 0));
    EXPECT_EQ(seen[2].location, Vec2(25, 50));
    EXPECT_EQ(seen[4].location, Vec2(50, 100));
}

}  // namespace
