#pragma once
// The windowed game over SDL2: a portrait window showing the design width, SDL_mixer sound and
// SDL_ttf text, driven by the engine's Runner. Needs a display; without a sound device it plays
// silently (one log line).
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Runner.h"
#include "platform/sdl/RendererChoice.h"

namespace platform::sdl {

struct WindowOptions {
    std::string resources;
    std::string dataDir;      // empty: SDL's pref path
    bool fullscreen = false;  // desktop fullscreen
    bool verbose = false;     // let the audio library's own messages through
    RendererPath renderer = RendererPath::Auto;
    // The runner's frame hooks (the autopilot is one).
    std::vector<engine::Runner::FrameHook> frameHooks;
    // Hears what keys and game controllers ask for (none: they do nothing but fullscreen).
    engine::Runner::ControlHandler controlHandler;
};

// The per-user directory for the record and the settings (made if missing; empty when none can be).
// An empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules say, instead of
// putting the directory under the filesystem's root or the working directory.
std::string userDataDirectory();

// Runs the application until the window closes or the stage ends. Returns the process exit code:
// 0 on a normal end, 1 when no display is available (after one error line naming --headless).
int runWindowed(engine::Application& app, const WindowOptions& options);

}  // namespace platform::sdl
