#pragma once
// Keys and game controllers as the runner's Control events. Arrow keys and WASD (by position, so
// other layouts get the same keys) are the directions, Enter and Space Confirm, Escape Back, P Pause;
// a game controller (through SDL's game controller interface, any pad SDL knows a mapping for)
// gives its d-pad and left stick as directions, A Confirm, B and Back Back, Start Start. Pads can
// be connected and disconnected while the game runs; the pads that can rumble are the desktop's
// vibration. Fullscreen keys are the window's, not here.
#include <SDL.h>

#include <functional>
#include <map>

#include "engine/Runner.h"

namespace platform::sdl {

class SdlControls {
public:
    using Post = std::function<void(const engine::HostEvent&)>;
    explicit SdlControls(Post post) : post_(std::move(post)) {}
    ~SdlControls();
    SdlControls(const SdlControls&) = delete;
    SdlControls& operator=(const SdlControls&) = delete;

    // Posts what the event means; true when it was a key or a controller's.
    bool handle(const SDL_Event& e);
    int controllersOpen() const { return int(pads_.size()); }
    // Every open pad rumbles for `milliseconds` (both motors, the strong one at three quarters);
    // pads without motors are left alone. The number of pads that took it.
    int rumble(int milliseconds);
    static constexpr Uint16 kLowMotor = 0xC000, kHighMotor = 0xFFFF;

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        float x = 0, y = 0;
    };
    void press(engine::Control c, bool down) { post_(engine::HostEvent::press(c, down)); }
    bool key(const SDL_KeyboardEvent& k);
    bool button(const SDL_ControllerButtonEvent& b);
    void added(int deviceIndex);
    void removed(SDL_JoystickID id);

    Post post_;
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace platform::sdl
