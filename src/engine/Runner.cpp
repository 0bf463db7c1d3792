/*
 * Feeds one event queue and one clock into the stage. Hosts fill the queue through post, and
 * advance works out from the time passed how many times step runs. Each step hands the queue to
 * apply, which sends touches to the stage, changes of state to the application and controls to the
 * handler. The background and focus flags filter out repeated notices, and the quit flag, read
 * through isRunning, stops a catch-up loop between two steps.
 */
#include "engine/Runner.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Renderer.h"
#include "engine/Stage.h"

namespace engine {

HostEvent HostEvent::touch(TouchPhase phase, int id, const Vec2& location) {
    Type t = Type::TouchBegan;
    switch (phase) {
        case TouchPhase::Began: t = Type::TouchBegan; break;
        case TouchPhase::Moved: t = Type::TouchMoved; break;
        case TouchPhase::Ended: t = Type::TouchEnded; break;
        case TouchPhase::Cancelled: t = Type::TouchCancelled; break;
    }
    HostEvent e = of(t);
    e.touchId = id;
    e.location = location;
    return e;
}

HostEvent HostEvent::press(Control c, bool down) {
    HostEvent e = of(Type::Control);
    e.control = c;
    e.down = down;
    return e;
}

// The stick travels as a Control event and so reaches the same handler as the keys; `down` is
// false for every position and says nothing about the stick.
HostEvent HostEvent::stickAt(const Vec2& position) {
    HostEvent e = press(Control::Stick, false);
    e.stick = position;
    return e;
}

void Runner::post(const HostEvent& e) {
    // Quit skips the queue, so isRunning turns false even if no further step delivers events.
    if (e.type == HostEvent::Type::Quit) {
        quit_ = true;
        return;
    }
    queue_.push(e);
}

void Runner::apply(const HostEvent& e) {
    using T = HostEvent::Type;
    switch (e.type) {
        case T::TouchBegan: stage_.dispatchTouch(TouchPhase::Began, e.touchId, e.location); break;
        case T::TouchMoved: stage_.dispatchTouch(TouchPhase::Moved, e.touchId, e.location); break;
        case T::TouchEnded: stage_.dispatchTouch(TouchPhase::Ended, e.touchId, e.location); break;
        case T::TouchCancelled: stage_.dispatchTouch(TouchPhase::Cancelled, e.touchId, e.location); break;
        // An application is told once per change, however many ways a host notices it.
        case T::Background:
            if (background_) break;
            background_ = true;
            if (app_) app_->applicationDidEnterBackground();
            break;
        case T::Foreground:
            if (!background_) break;
            background_ = false;
            if (app_) app_->applicationWillEnterForeground();
            break;
        // Focus changes only count while the game is seen: in the background it already stands still.
        case T::FocusLost:
            if (unfocused_) break;
            // The flag follows the host in the background too, where only the call-back is left
            // out.
            unfocused_ = true;
            if (app_ && !background_) app_->applicationDidLoseFocus();
            break;
        case T::FocusGained:
            if (!unfocused_) break;
            unfocused_ = false;
            if (app_ && !background_) app_->applicationDidGainFocus();
            break;
        case T::Quit: quit_ = true; break;
        case T::Control:
            if (controls_) controls_(*this, e);
            break;
    }
}

void Runner::deliverQueued() {
    // Taken out first (the PendingList pattern): a handler may post more, which wait for the next delivery.
    for (const HostEvent& e : queue_.take()) apply(e);
}

void Runner::step() {
    // Before the touches: a menu sizes its touch areas by it (the design size may have changed).
    if (output_.width > 0 && output_.height > 0) stage_.setWindowUnitsPerPoint(viewport().getWindowUnitsPerPoint());
    deliverQueued();
    for (auto& hook : hooks_) hook(*this);
    deliverQueued();
    stage_.tick(kFrameStep);
}

int Runner::advance(double now) {
    if (!clockStarted_) {
        clockStarted_ = true;
        last_ = now;
        return 0;
    }
    // A clock that steps back adds nothing. The sum is cut to five frames, about 0.083 s: after a
    // stall of 2 s five steps run and the rest of the time is dropped.
    carried_ = std::min(carried_ + std::max(0.0, now - last_), kMaxCatchUpFrames * kFrameStep);
    last_ = now;
    int frames = 0;
    // The slack can leave carried_ just below zero: 16.6 ms runs a step and leaves about -0.07 ms,
    // which the next 16.7 ms brings to 16.63 ms, again one step.
    while (carried_ >= kFrameStep - kFrameSlack && isRunning()) {
        step();
        carried_ -= kFrameStep;
        ++frames;
    }
    return frames;
}

void Runner::setOutput(Size pixels, Size window) {
    output_ = pixels;
    window_ = window;
    // Without a view the sizes are still kept, as viewport() reads them and not the view.
    if (View* view = stage_.getView()) view->setFrameSize(Viewport::layoutFrame(pixels));
}

Viewport Runner::viewport() const { return Viewport::fit(output_, stage_.getWinSize(), window_); }

void Runner::draw(Renderer& renderer, const Viewport& viewport) {
    list_.clear();
    stage_.draw(list_);
    renderer.render(list_, viewport);
}

bool Runner::isRunning() const { return !quit_ && !stage_.hasEnded(); }

}  // namespace engine
