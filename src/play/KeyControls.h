#pragma once
// Keyboard and game controller play: turns the runner's Control events into the touches a finger
// would make, so the game's own rules apply and nothing about them changes. In a battle the held
// directions (and an analogue stick) drag the plane at a finger's pace, and the game's steering
// keeps it on screen as it does for a finger; Pause, Back and Start tap the pause button; Confirm
// taps the bomb button. On a menu or a panel the directions move a focus over its buttons (a
// finger held on the focused one, so it shows pressed), Confirm presses the focused or default
// button, and Back closes the settings panel, leaves the results panel, a replay or the list.
#include <string>

#include "engine/Runner.h"
#include "engine/Types.h"

namespace engine {
class Stage;
}
class BattleLayer;

class KeyControls {
public:
    // Touch ids of their own, clear of the mouse (0), fingers (small ids) and the autopilot.
    static constexpr int kSteerTouch = 1101;
    static constexpr int kTapTouch = 1102;
    static constexpr int kFocusTouch = 1103;
    // Points per frame at full deflection: 600 points a second, a brisk finger drag.
    static constexpr float kSpeed = 10.f;
    // Stick positions nearer the centre than this count as centred (worn sticks drift).
    static constexpr float kDeadZone = 0.25f;

    // Sets the runner's control handler and adds the frame hook that steers.
    void attach(engine::Runner& runner);

    void control(engine::Runner& runner, const engine::HostEvent& e);

    // What Back does on the screen now: a host's own back (a browser's back button or gesture)
    // leaves the game only where Back has nothing to do (the main menu, the splash).
    enum class BackAction { None, Wait, PauseBattle, LeaveResults, CloseSettings, Return };
    static BackAction backAction(const engine::Stage& stage);
    void beforeFrame(engine::Runner& runner);

private:
    enum Direction { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

    void touch(engine::Runner& runner, engine::TouchPhase phase, int id, const engine::Vec2& p);
    bool tapButton(engine::Runner& runner, const std::string& image);
    void tapAt(engine::Runner& runner, const engine::Vec2& p);
    void togglePause(engine::Runner& runner, BattleLayer& battle);
    void confirm(engine::Runner& runner);
    void back(engine::Runner& runner);
    void moveFocus(engine::Runner& runner, int step);
    void dropFocus(engine::Runner& runner);
    void releaseSteer(engine::Runner& runner);
    void followScene(engine::Stage& stage);
    engine::Vec2 velocity() const;

    int held_ = 0;  // Direction bits of the keys and pad buttons down
    engine::Vec2 stick_;
    int stickDirection_ = 0;  // the stick as a direction, for moving the focus
    std::string scene_;       // the scene and overlays the touches below were made on
    bool steering_ = false;
    engine::Vec2 finger_;
    bool tapDown_ = false;
    engine::Vec2 tapAt_;
    bool focusHeld_ = false;
    std::string focusImage_;
    engine::Vec2 focusAt_;
};
