// SDL keyboard and game-controller events as the runner's Control events. Needs SDL's game controller
// subsystem (pads work only where SDL knows their mapping); it cannot rebind keys.
#include "platform/sdl/SdlControls.h"

#include "engine/Log.h"

namespace platform::sdl {

namespace {
using engine::Control;

// The two halves of the range differ by one, so each has its own divisor and both ends land
// exactly on 1: -32768 gives -1, 32767 gives 1, and -16384 gives -0.5.
float axis(Sint16 v) { return v < 0 ? float(v) / 32768.f : float(v) / 32767.f; }
}  // namespace

// The map holds one open handle per pad, so each is closed once. Nothing is posted here, unlike in
// removed(). It has to run while SDL's controller subsystem is still up.
SdlControls::~SdlControls() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

bool SdlControls::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return key(e.key);
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: return button(e.cbutton);
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            // Looked up with find, not [], so that motion from a pad that is not open cannot add
            // an entry with a null controller, which rumble() would then use.
            if (it == pads_.end()) return false;
            Pad& pad = it->second;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad.x = axis(e.caxis.value);
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad.y = -axis(e.caxis.value);  // SDL's y points down
            else
                return true;
            // SDL reports one axis per event, so the pad remembers the other and both are posted
            // together: x at 32767 posts (1, 0), then y at -32768 posts (1, 1).
            post_(engine::HostEvent::stickAt({pad.x, pad.y}));
            return true;
        }
        // Here `which` is a device index, good only for opening; in the removal and axis events it
        // is the instance id that keys pads_.
        case SDL_CONTROLLERDEVICEADDED: added(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: removed(e.cdevice.which); return true;
        default: return false;
    }
}

bool SdlControls::key(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    // Held keys repeat; the directions are held states and the rest act once per press.
    if (k.repeat) return true;
    // Scancodes name positions and are tried first: on a French layout the key printed Z sits
    // where W is here and gives Up.
    switch (k.keysym.scancode) {
        case SDL_SCANCODE_W: press(Control::Up, down); return true;
        case SDL_SCANCODE_A: press(Control::Left, down); return true;
        case SDL_SCANCODE_S: press(Control::Down, down); return true;
        case SDL_SCANCODE_D: press(Control::Right, down); return true;
        default: break;
    }
    // The remaining keys go by the symbol the layout gives them; one with no meaning here returns
    // false.
    switch (k.keysym.sym) {
        case SDLK_LEFT: press(Control::Left, down); return true;
        case SDLK_RIGHT: press(Control::Right, down); return true;
        case SDLK_UP: press(Control::Up, down); return true;
        case SDLK_DOWN: press(Control::Down, down); return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (k.keysym.mod & KMOD_ALT) return false;  // Alt+Enter is the window's fullscreen
            press(Control::Confirm, down);
            return true;
        case SDLK_SPACE: press(Control::Confirm, down); return true;
        // Android's back button arrives as SDLK_AC_BACK.
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: press(Control::Back, down); return true;
        case SDLK_p: press(Control::Pause, down); return true;
        default: return false;
    }
}

bool SdlControls::button(const SDL_ControllerButtonEvent& b) {
    const bool down = b.type == SDL_CONTROLLERBUTTONDOWN;
    switch (b.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: press(Control::Left, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: press(Control::Right, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: press(Control::Up, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: press(Control::Down, down); break;
        case SDL_CONTROLLER_BUTTON_A: press(Control::Confirm, down); break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: press(Control::Back, down); break;
        case SDL_CONTROLLER_BUTTON_START: press(Control::Start, down); break;
        default: break;
    }
    // Unlike an unmapped key, an unmapped button still counts as handled.
    return true;
}

int SdlControls::rumble(int milliseconds) {
    // A negative length must not reach the cast below: -1 would become 4294967295 milliseconds.
    if (milliseconds <= 0) return 0;
    int took = 0;
    for (auto& [id, pad] : pads_)
        if (SDL_GameControllerRumble(pad.controller, kLowMotor, kHighMotor, Uint32(milliseconds)) == 0) ++took;
    return took;
}

void SdlControls::added(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        engine::log("cannot open game controller %d: %s", deviceIndex, SDL_GetError());
        return;
    }
    // Device indices shift as pads come and go, while the instance id stays the same for as long
    // as the pad is connected.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {  // SDL announces pads present at start-up once more
        // Opening an open pad again returns the same handle with its reference count raised, so
        // this drops only the extra reference and the stored handle stays valid.
        SDL_GameControllerClose(c);
        return;
    }
    pads_[id].controller = c;
    const char* name = SDL_GameControllerName(c);
    engine::log("game controller connected: %s", name ? name : "unnamed");
}

void SdlControls::removed(SDL_JoystickID id) {
    auto it = pads_.find(id);
    // A pad that never opened has no entry, and its removal posts nothing.
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    // What it held is let go: nothing keeps steering after the pad is gone.
    for (Control c : {Control::Left, Control::Right, Control::Up, Control::Down}) press(c, false);
    // The stick is posted apart from the directions, so releasing those does not centre it.
    post_(engine::HostEvent::stickAt({0, 0}));
    engine::log("game controller disconnected");
}

}  // namespace platform::sdl
