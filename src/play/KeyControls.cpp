/*
 * Turns key, pad and stick events into touches sent through the runner. control() acts when an
 * event arrives: it records held directions, moves the menu focus or taps a button. beforeFrame()
 * runs from the frame hook, lifts the last tap and drags the plane by velocity(). Steering,
 * tapping and focus each have their own touch id and a flag saying that touch is down; the flag
 * has to change together with the touch, or a finger is left down or lifted twice.
 */
#include "play/KeyControls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/BattleLayer.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "play/SceneProbe.h"

namespace {

// Buttons a keyboard presses without a focus, where a screen has an obvious one.
const char* const kDefaultButtons[] = {"fight1.png", "btnback1.png"};

// Reading order: rows from the top, each from the left.
std::vector<SceneProbe::Button> buttonsInOrder(const engine::Stage& stage) {
    std::vector<SceneProbe::Button> b = SceneProbe::buttons(stage);
    // Rounding to bands of 16 points puts buttons at slightly different heights in one row: 95 and
    // 100 both give 6. Fixed bands also keep the ordering consistent for the sort, which a "close
    // enough" test between two buttons would not.
    auto row = [](const SceneProbe::Button& x) { return std::lround(x.centre().y / 16.f); };
    std::stable_sort(b.begin(), b.end(), [&](const SceneProbe::Button& l, const SceneProbe::Button& r) {
        if (row(l) != row(r)) return row(l) > row(r);
        return l.centre().x < r.centre().x;
    });
    return b;
}

// The order of kDefaultButtons decides before the order on screen does. Returns -1 when neither
// image is present.
int defaultButton(const std::vector<SceneProbe::Button>& buttons) {
    for (const char* image : kDefaultButtons)
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].image == image) return int(i);
    return -1;
}

// A replay being watched: Confirm switches its speed as a tap does.
bool watching(const engine::Stage& stage) { return SceneProbe::isOnScreen(stage, "WatchLayer"); }

float deadZone(float v) { return std::fabs(v) < KeyControls::kDeadZone ? 0.f : v; }

}  // namespace

void KeyControls::attach(engine::Runner& runner) {
    // Both lambdas hold this, so the object has to outlive the runner's use of them.
    runner.setControlHandler([this](engine::Runner& r, const engine::HostEvent& e) { control(r, e); });
    runner.addFrameHook([this](engine::Runner& r) { beforeFrame(r); });
}

// At once: the game sees these touches in the frame the key came in.
void KeyControls::touch(engine::Runner& runner, engine::TouchPhase phase, int id, const engine::Vec2& p) {
    runner.apply(engine::HostEvent::touch(phase, id, p));
}

void KeyControls::tapAt(engine::Runner& runner, const engine::Vec2& p) {
    // There is one tap touch. A second tap within the same frame first lifts the earlier one, so
    // each Began is paired with an Ended.
    if (tapDown_) touch(runner, engine::TouchPhase::Ended, kTapTouch, tapAt_);
    touch(runner, engine::TouchPhase::Began, kTapTouch, p);
    tapDown_ = true;  // lifted in the next frame, so the button shows pressed for one
    tapAt_ = p;
}

bool KeyControls::tapButton(engine::Runner& runner, const std::string& image) {
    SceneProbe::Button b;
    if (!SceneProbe::findButton(runner.stage(), image, b)) return false;
    tapAt(runner, b.centre());
    return true;
}

void KeyControls::togglePause(engine::Runner& runner, BattleLayer& battle) {
    // The pause button is found by its menu item, not by an image name, and tapped at its centre.
    // Without a control layer or toggle nothing happens.
    if (!battle.controlLayer || !battle.controlLayer->pauseToggle) return;
    for (const auto& b : SceneProbe::buttons(runner.stage()))
        if (b.item == battle.controlLayer->pauseToggle) tapAt(runner, b.centre());
}

void KeyControls::followScene(engine::Stage& stage) {
    std::string now = SceneProbe::sceneName(stage);
    // Overlays are part of the name, so a panel opening or closing over the same scene counts as a
    // change of screen too.
    for (const auto& o : SceneProbe::overlays(stage)) now += "+" + o;
    if (now == scene_) return;
    scene_ = now;
    // What was held belonged to the screen before; a scene change has cancelled it already.
    steering_ = false;
    // Only the flags are cleared; no touch is sent. held_ and stick_ stay as they are, because a
    // key can remain down across the change, and a pending tap is still lifted by beforeFrame().
    focusHeld_ = false;
}

void KeyControls::control(engine::Runner& runner, const engine::HostEvent& e) {
    using engine::Control;
    engine::Stage& stage = runner.stage();
    // Comes first so that a focus left from the previous screen is forgotten before the code below
    // moves or presses it.
    followScene(stage);
    const bool inBattle = SceneProbe::battleInPlay(stage) != nullptr;
    int direction = 0;
    switch (e.control) {
        case Control::Left: direction = kLeft; break;
        case Control::Right: direction = kRight; break;
        case Control::Up: direction = kUp; break;
        case Control::Down: direction = kDown; break;
        case Control::Stick: {
            stick_ = engine::Vec2(deadZone(e.stick.x), deadZone(e.stick.y));
            int d = 0;
            // A direction needs more than 0.6 on an axis, well beyond the dead zone used for
            // steering. The larger axis wins and a tie goes to the vertical one, so (0.7, 0.7)
            // counts as up.
            if (std::fabs(e.stick.x) > 0.6f || std::fabs(e.stick.y) > 0.6f) {
                if (std::fabs(e.stick.x) > std::fabs(e.stick.y))
                    d = e.stick.x > 0 ? kRight : kLeft;
                else
                    d = e.stick.y > 0 ? kUp : kDown;
            }
            // On a menu a push of the stick moves the focus once, like a key.
            if (d != stickDirection_ && d != 0 && !inBattle) moveFocus(runner, d == kLeft || d == kUp ? -1 : 1);
            // Stored during battles as well: a stick still held left when a menu appears does not
            // move the focus until it changes direction or is centred and pushed again.
            stickDirection_ = d;
            return;
        }
        case Control::Pointer: dropFocus(runner); return;
        default: break;
    }
    if (direction) {
        if (!e.down) {
            // Each direction has its own bit, so releasing one leaves the others: left and up make
            // 5, and letting go of left leaves 4. The bits are kept on menus too, so a key held
            // into a battle steers at once.
            held_ &= ~direction;
        } else {
            held_ |= direction;
            if (!inBattle) moveFocus(runner, direction == kLeft || direction == kUp ? -1 : 1);
        }
        return;
    }
    // Releases matter only for the directions above; the remaining controls act once, on the
    // press.
    if (!e.down) return;
    BattleLayer* battle = SceneProbe::battleInPlay(stage);
    switch (e.control) {
        case Control::Confirm: confirm(runner); break;
        case Control::Back: back(runner); break;
        case Control::Pause:
            if (battle) togglePause(runner, *battle);
            break;
        case Control::Start:
            if (battle)
                togglePause(runner, *battle);
            else
                confirm(runner);
            break;
        default: break;
    }
}

void KeyControls::confirm(engine::Runner& runner) {
    engine::Stage& stage = runner.stage();
    if (SceneProbe::battleInPlay(stage)) {
        // While the battle is paused Confirm does nothing, rather than falling through to the menu
        // handling below.
        if (!stage.isPaused()) tapButton(runner, "boom.png");
        return;
    }
    if (focusHeld_) {  // lifting the finger presses the button it is on
        touch(runner, engine::TouchPhase::Ended, kFocusTouch, focusAt_);
        // The touch has ended, so the flag goes down with it; otherwise a later dropFocus() would
        // cancel a touch that no longer exists.
        focusHeld_ = false;
        return;
    }
    if (watching(stage)) {
        const engine::Size win = stage.getWinSize();
        tapAt(runner, engine::Vec2(win.width / 2, win.height / 2));
        return;
    }
    std::vector<SceneProbe::Button> buttons = buttonsInOrder(stage);
    int i = defaultButton(buttons);
    if (i >= 0) tapAt(runner, buttons[size_t(i)].centre());
}

// Only looks and sends no touch, so a host can ask it before deciding whether to handle its own
// back. The first match wins, and a transition comes first so that Back does nothing while screens
// change.
KeyControls::BackAction KeyControls::backAction(const engine::Stage& stage) {
    if (SceneProbe::sceneName(stage) == "transition") return BackAction::Wait;
    if (SceneProbe::battleInPlay(stage)) return BackAction::PauseBattle;
    if (SceneProbe::results(stage)) return BackAction::LeaveResults;
    if (SceneProbe::settings(stage)) return BackAction::CloseSettings;
    // A replay watched, the list of best battles: their BACK.
    SceneProbe::Button b;
    if (SceneProbe::findButton(stage, "btnreturn1.png", b)) return BackAction::Return;
    return BackAction::None;
}

void KeyControls::back(engine::Runner& runner) {
    engine::Stage& stage = runner.stage();
    // Cancelled before anything else, so the focused button is let go without being pressed.
    dropFocus(runner);
    switch (backAction(stage)) {
        // The pointer is not null here: backAction() has just found this battle and nothing was
        // touched in between.
        case BackAction::PauseBattle: togglePause(runner, *SceneProbe::battleInPlay(stage)); break;
        case BackAction::LeaveResults: tapButton(runner, "btnback1.png"); break;
        // The panel closes on a tap outside it; the bottom-left corner is clear of it.
        case BackAction::CloseSettings: tapAt(runner, engine::Vec2(4, 4)); break;
        case BackAction::Return: tapButton(runner, "btnreturn1.png"); break;
        case BackAction::Wait:
        case BackAction::None: break;
    }
}

void KeyControls::moveFocus(engine::Runner& runner, int step) {
    std::vector<SceneProbe::Button> buttons = buttonsInOrder(runner.stage());
    if (buttons.empty()) return;
    const int n = int(buttons.size());
    int target = -1;
    // The focused button is looked up again by image and exact position, as the list is rebuilt on
    // each call. The step wraps round: with 3 buttons, -1 from index 0 gives (-1 % 3 + 3) % 3 = 2.
    // If the button has moved or gone, target stays -1.
    if (focusHeld_) {
        for (int i = 0; i < n && target < 0; ++i)
            if (buttons[size_t(i)].image == focusImage_ && buttons[size_t(i)].centre() == focusAt_)
                target = ((i + step) % n + n) % n;
    }
    // Without a current focus the step is ignored and the focus lands on the default button, or on
    // the first one when there is no default.
    if (target < 0) target = std::max(0, defaultButton(buttons));
    // The old focus must be released before the new one begins, since both use the same touch id.
    dropFocus(runner);
    const SceneProbe::Button& b = buttons[size_t(target)];
    touch(runner, engine::TouchPhase::Began, kFocusTouch, b.centre());
    focusHeld_ = true;
    focusImage_ = b.image;
    focusAt_ = b.centre();
}

void KeyControls::dropFocus(engine::Runner& runner) {
    if (!focusHeld_) return;
    // Cancelled, not Ended: lifting the finger here would press the button.
    touch(runner, engine::TouchPhase::Cancelled, kFocusTouch, focusAt_);
    focusHeld_ = false;
}

void KeyControls::releaseSteer(engine::Runner& runner) {
    if (!steering_) return;
    touch(runner, engine::TouchPhase::Ended, kSteerTouch, finger_);
    steering_ = false;
}

engine::Vec2 KeyControls::velocity() const {
    float x = float((held_ & kRight) != 0) - float((held_ & kLeft) != 0) + stick_.x;
    float y = float((held_ & kUp) != 0) - float((held_ & kDown) != 0) + stick_.y;
    const float length = std::sqrt(x * x + y * y);
    // Caps the speed at 1, so right and up together give about (0.71, 0.71) and a key plus a stick
    // the same way is no faster than the key alone. Shorter vectors are kept, so a half-pushed
    // stick steers at half speed. Opposite keys cancel out.
    if (length > 1.f) {
        x /= length;
        y /= length;
    }
    return engine::Vec2(x, y);
}

void KeyControls::beforeFrame(engine::Runner& runner) {
    engine::Stage& stage = runner.stage();
    // Has to precede the early return below, or a tap made with no direction held would never be
    // lifted.
    if (tapDown_) {
        touch(runner, engine::TouchPhase::Ended, kTapTouch, tapAt_);
        tapDown_ = false;
    }
    const engine::Vec2 v = velocity();
    // Nothing held (the usual frame): no need to look at the scene; control() looks when a key comes.
    if (!steering_ && v.x == 0 && v.y == 0) return;
    followScene(stage);
    BattleLayer* battle = SceneProbe::battleInPlay(stage);
    PlaneLayer* planeLayer = battle ? battle->planeLayer.get() : nullptr;
    engine::Sprite* plane = planeLayer && planeLayer->isAlive ? planeLayer->getPlayerPlane() : nullptr;
    if (!plane || stage.isPaused() || (v.x == 0 && v.y == 0)) {
        releaseSteer(runner);
        return;
    }
    const engine::Vec2 grip = SceneProbe::planeGrip(*plane);
    // finger_ has no limits of its own. Once it no longer holds the plane it is lifted, and a new
    // touch begins at the grip in this same frame.
    if (steering_ && !SceneProbe::stillHolds(finger_, grip)) releaseSteer(runner);
    if (!steering_) {
        touch(runner, engine::TouchPhase::Began, kSteerTouch, grip);
        steering_ = true;
        finger_ = grip;
    }
    // At full deflection this adds 10 points along one axis, or about 7.1 on each for a diagonal.
    // finger_ has to be kept between frames because each Moved continues from the last.
    finger_ = finger_ + v * kSpeed;
    touch(runner, engine::TouchPhase::Moved, kSteerTouch, finger_);
}
