#pragma once
// The frame loop every host shares. A host posts what happens to it (touches, going to the
// background and back, quit) and calls the runner once per display frame with the time (a desktop
// loop, a browser's requestAnimationFrame at 60 to 120 Hz) or once per simulated frame (headless).
// The runner turns that into fixed 1/60 s frames, each in this order: the queued events, the frame
// hooks, the stage's tick; drawing comes after the frames of a display frame and changes nothing.
//
// To add a kind of host event: a Type, the fields it needs in HostEvent, and its case in
// Runner::apply. Keys and game controllers are mapped to these same events, never to game rules.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/DrawList.h"
#include "engine/PendingList.h"
#include "engine/Touch.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine {

class Application;
class Renderer;
class Stage;

// The fixed frame step, in seconds.
constexpr double kFrameStep = 1.0 / 60.0;

// What a keyboard or a game controller asks for, whatever the device. Hosts map their keys and
// buttons to these; the composition root turns them into the touches a finger would make.
enum class Control {
    Left,
    Right,
    Up,
    Down,
    Confirm,  // press the focused or default button
    Back,     // leave: pause a battle, close a panel, go back to the menu
    Pause,    // pause or resume a battle
    Start,    // a game controller's Start: Pause in a battle, Confirm elsewhere
    Stick,    // an analogue stick moved: HostEvent::stick holds its position
    Pointer,  // the mouse or a finger is about to press: what keys held is let go
};

struct HostEvent {
    enum class Type {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Background,  // the game is no longer seen (minimised, hidden, another app in front)
        Foreground,
        FocusLost,  // still seen, but another window has the keyboard and the mouse
        FocusGained,
        Quit,
        Control,  // a key or a controller button went down or up, or a stick moved
    };
    Type type = Type::Quit;
    int touchId = 0;
    Vec2 location;  // touches: design points, y up
    Control control = Control::Confirm;
    bool down = false;  // Control: pressed (true) or let go
    Vec2 stick;         // Control::Stick: x right, y up, each from -1 to 1

    static HostEvent touch(TouchPhase phase, int id, const Vec2& location);
    static HostEvent of(Type type) {
        HostEvent e;
        e.type = type;
        return e;
    }
    static HostEvent press(Control c, bool down);
    static HostEvent stickAt(const Vec2& position);
};

class Runner {
public:
    // After a stall (a dragged window, a debugger) at most this many frames catch up.
    static constexpr int kMaxCatchUpFrames = 5;
    // A display frame this close to a whole fixed frame runs it (the next one is that much shorter).
    // Clocks come coarsened (a browser's to 0.1 ms): a 60 Hz display's frames then measure 16.6 or
    // 16.7 ms, and without this slack they would run 0, 1 and 2 fixed frames in turn.
    static constexpr double kFrameSlack = 0.0005;
    // Runs before each frame's tick; events it posts reach the game in the same frame.
    using FrameHook = std::function<void(Runner&)>;
    // Hears the Control events, in their place among the others (it may apply touches at once).
    using ControlHandler = std::function<void(Runner&, const HostEvent&)>;

    // The application hears background and foreground; it may be set later (or never, in tests).
    explicit Runner(Stage& stage, Application* app = nullptr) : stage_(stage), app_(app) {}
    void setApplication(Application* app) { app_ = app; }
    void addFrameHook(FrameHook hook) { hooks_.push_back(std::move(hook)); }
    // Without one, Control events are dropped.
    void setControlHandler(ControlHandler handler) { controls_ = std::move(handler); }
    Stage& stage() { return stage_; }

    // Queues an event for the start of the next frame. Quit takes effect at once.
    void post(const HostEvent& e);
    // Handles one event now, ahead of the queue (the driver's application events; a frame hook
    // that acts on what it sees, like the autopilot).
    void apply(const HostEvent& e);
    // Handles the queued events now, in order.
    void deliverQueued();

    // Display hosts: once per display frame, with a steady clock in seconds. Runs the fixed frames
    // that the time since the previous call holds (none on the first call), at most
    // kMaxCatchUpFrames; the remainder carries over. Returns the frames run.
    int advance(double now);
    // When, on the clock advance is called with, the next fixed frame is due: a host without vsync
    // sleeps until then, so that every display frame it shows holds exactly one new frame.
    double nextFrameDue() const { return last_ + (kFrameStep - carried_); }
    // One fixed frame: the queued events, the frame hooks (and the events they post), the tick.
    void step();

    // The output the host shows the game on, in pixels and in window units (empty: the same). The
    // stage's view follows it, so text is rasterised for the output's resolution.
    void setOutput(Size pixels, Size window = Size());
    // The current mapping from the output to the design (hosts map pointer positions through it).
    Viewport viewport() const;
    // Draws the current frame into the viewport.
    void draw(Renderer& renderer) { draw(renderer, viewport()); }
    // The same into a viewport of the caller's (a picture of another size than the output).
    void draw(Renderer& renderer, const Viewport& viewport);

    // False after quit or once the stage has ended.
    bool isRunning() const;
    bool isInBackground() const { return background_; }

private:
    Stage& stage_;
    Application* app_;
    std::vector<FrameHook> hooks_;
    ControlHandler controls_;
    PendingList<HostEvent> queue_;
    DrawList list_;
    Size output_, window_;
    double last_ = 0, carried_ = 0;
    bool clockStarted_ = false, quit_ = false, background_ = false, unfocused_ = false;
};

}  // namespace engine
