// Keys and a game controller as Control events. The controller is SDL's virtual joystick, so the
// path is SDL's own: hot-plug events, the game controller mapping, button and axis events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>
#include <vector>

#include "engine/Runner.h"
#include "platform/sdl/SdlControls.h"

using engine::Control;
using engine::HostEvent;

namespace {

// The call-back captures this object's address, so a Recorded must stay where it was built: a
// copy's controls would still report into the first one's events. The order of the members matters
// too: events is built before controls and destroyed after it, so whatever controls reports finds
// a live vector.
struct Recorded {
    std::vector<HostEvent> events;
    platform::sdl::SdlControls controls{[this](const HostEvent& e) { events.push_back(e); }};

    // A virtual pad's new state reaches the event queue only at an SDL update, so set it first and
    // pump after. The loop empties the whole queue, so one call hands over everything that was
    // waiting.
    void pump() {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) controls.handle(e);
    }
    // Ignores order and duplicates; where the number of events matters, a test must check
    // events.size() itself.
    bool has(Control c, bool down) const {
        for (const auto& e : events)
            if (e.type == HostEvent::Type::Control && e.control == c && e.down == down) return true;
        return false;
    }
};

// Builds the event by hand, to be given straight to handle() without SDL's queue. The fields not
// set stay zero, key.state among them, even for a key down: press and release differ here only in
// the type.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(SdlControls, KeysMapToControls) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode code;
        Control control;
    };
    const Case cases[] = {
        {SDLK_LEFT, SDL_SCANCODE_LEFT, Control::Left},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, Control::Right},
        {SDLK_UP, SDL_SCANCODE_UP, Control::Up},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, Control::Down},
        {SDLK_z, SDL_SCANCODE_W, Control::Up},  // by position: the W key of an AZERTY keyboard reads 'z'
        {SDLK_q, SDL_SCANCODE_A, Control::Left},
        {SDLK_s, SDL_SCANCODE_S, Control::Down},
        {SDLK_d, SDL_SCANCODE_D, Control::Right},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, Control::Confirm},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Control::Confirm},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, Control::Confirm},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Control::Back},
        {SDLK_p, SDL_SCANCODE_P, Control::Pause},
    };
    for (const auto& c : cases) {
        // A new recorder for each key, so the count of two below is this key's alone and no key
        // stays held from the case before.
        Recorded r;
        EXPECT_TRUE(r.controls.handle(keyEvent(SDL_KEYDOWN, c.sym, c.code)));
        // The result tells that the key was taken, not that an event was sent: it is true here,
        // yet the count stays at one until the key goes up.
        EXPECT_TRUE(r.controls.handle(keyEvent(SDL_KEYDOWN, c.sym, c.code, 0, 1)));  // a repeat adds nothing
        EXPECT_TRUE(r.controls.handle(keyEvent(SDL_KEYUP, c.sym, c.code)));
        ASSERT_EQ(r.events.size(), 2u) << SDL_GetKeyName(c.sym);
        EXPECT_TRUE(r.has(c.control, true)) << SDL_GetKeyName(c.sym);
        EXPECT_TRUE(r.has(c.control, false)) << SDL_GetKeyName(c.sym);
    }
    // Alt+Enter is the window's (fullscreen); other keys are nobody's.
    Recorded r;
    // The same key as the Confirm case in the table; only the modifier differs.
    EXPECT_FALSE(r.controls.handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)));
    EXPECT_FALSE(r.controls.handle(keyEvent(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11)));
    EXPECT_FALSE(r.controls.handle(keyEvent(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X)));
    EXPECT_TRUE(r.events.empty());
    // The mouse and fingers are the pointer front end's, not the controls'.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_FINGERDOWN}) {
        SDL_Event pointer{};
        pointer.type = type;
        EXPECT_FALSE(r.controls.handle(pointer));
    }
    EXPECT_TRUE(r.events.empty());
}

TEST(SdlControls, VirtualGamepadConnectsPlaysAndDisconnects) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        // The inner scope destroys the controls, and with them their open pads, before SDL's
        // subsystem is shut down.
        Recorded r;
        r.pump();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // The enum values serve below as raw button and axis numbers, so the pad needs as many of
        // each as the enums have.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "zorvane test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index));
        r.pump();
        ASSERT_EQ(r.controls.controllersOpen(), 1);
        // SDL finds a joystick by instance ID only once it is open, so this must follow the pump
        // in which the controls opened it. The pointer is borrowed and is not closed here.
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        ASSERT_NE(joystick, nullptr);

        struct Case {
            SDL_GameControllerButton button;
            Control control;
        };
        for (const Case& c :
             {Case{SDL_CONTROLLER_BUTTON_A, Control::Confirm}, Case{SDL_CONTROLLER_BUTTON_B, Control::Back},
              Case{SDL_CONTROLLER_BUTTON_BACK, Control::Back}, Case{SDL_CONTROLLER_BUTTON_START, Control::Start},
              Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Control::Left}, Case{SDL_CONTROLLER_BUTTON_DPAD_UP, Control::Up}}) {
            // B and BACK both give Control::Back: without the clearing, the events of the first
            // would satisfy the checks of the second.
            r.events.clear();
            SDL_JoystickSetVirtualButton(joystick, c.button, SDL_PRESSED);
            // Pumped between press and release, since an update sees only the latest state: set
            // both before one pump and the press would be lost.
            r.pump();
            SDL_JoystickSetVirtualButton(joystick, c.button, SDL_RELEASED);
            r.pump();
            EXPECT_TRUE(r.has(c.control, true)) << SDL_GameControllerGetStringForButton(c.button);
            EXPECT_TRUE(r.has(c.control, false)) << SDL_GameControllerGetStringForButton(c.button);
        }

        // The left stick, y turned to point up.
        r.events.clear();
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
        // SDL's y grows downwards, so -32768 is fully up and must arrive as +1. The axes come as
        // separate events, which is why only the last one is checked for both values.
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
        r.pump();
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back().control, Control::Stick);
        EXPECT_FLOAT_EQ(r.events.back().stick.x, 1.f);
        EXPECT_FLOAT_EQ(r.events.back().stick.y, 1.f);

        // Pulled out while pushed: the stick comes back to the centre and nothing stays held.
        r.events.clear();
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        r.pump();
        EXPECT_EQ(r.controls.controllersOpen(), 0);
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back().control, Control::Stick);
        EXPECT_EQ(r.events.back().stick, engine::Vec2(0, 0));
        // No case above presses a Right button, so this release can only come from the stick's
        // push to x = 1.
        EXPECT_TRUE(r.has(Control::Right, false));
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The desktop's vibration: every open pad is asked to rumble, through SDL's game controller rumble,
// with both motors for the time asked; a pad without motors is no failure, and nothing is asked
// for no time. The pad is SDL's virtual joystick, whose rumble call-back records what SDL passes on.
TEST(SdlControls, RumbleAsksEveryPadThroughSdl) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    struct Motors {
        std::vector<std::pair<Uint16, Uint16>> asked;
    };
    // Static, because SDL takes a plain function pointer for Rumble and a lambda converts to one
    // only if it captures nothing. It also outlives a run of the test, hence the clearing.
    static Motors motors;
    motors.asked.clear();
    {
        Recorded r;
        r.pump();
        EXPECT_EQ(r.controls.rumble(250), 0) << "no pad: nothing to ask";
        auto attach = [](bool withMotors) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = withMotors ? "zorvane rumble pad" : "zorvane still pad";
            // Left null for the other pad, which makes SDL answer that rumble is unsupported
            // there.
            if (withMotors)
                desc.Rumble = [](void*, Uint16 low, Uint16 high) {
                    motors.asked.push_back({low, high});
                    return 0;
                };
            return SDL_JoystickAttachVirtualEx(&desc);
        };
        const int still = attach(false), rumbling = attach(true);
        ASSERT_GE(still, 0) << SDL_GetError();
        ASSERT_GE(rumbling, 0) << SDL_GetError();
        r.pump();
        ASSERT_EQ(r.controls.controllersOpen(), 2);
        EXPECT_EQ(r.controls.rumble(0), 0);
        EXPECT_TRUE(motors.asked.empty());
        EXPECT_EQ(r.controls.rumble(250), 1) << "the pad with motors took it";
        // Counted before any further pump: when the time runs out, SDL stops the motors during an
        // update through this same call-back, which would add a (0, 0) entry.
        ASSERT_EQ(motors.asked.size(), 1u);
        EXPECT_EQ(motors.asked[0].first, platform::sdl::SdlControls::kLowMotor);
        EXPECT_EQ(motors.asked[0].second, platform::sdl::SdlControls::kHighMotor);
        // The later index goes first: detaching a device moves those after it down by one, so with
        // 0 and 1, removing 0 first would leave 1 pointing at nothing.
        SDL_JoystickDetachVirtual(rumbling);
        SDL_JoystickDetachVirtual(still);
        r.pump();
    }
    SDL_Quit();
}

}  // namespace
