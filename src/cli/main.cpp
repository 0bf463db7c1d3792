// The zorvane executable: the windowed game, or with --headless the scripted driver.
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "app/WelcomeLayer.h"
#include "battle/BattleSession.h"
#include "battle/WatchLayer.h"
#include "cli/Driver.h"
#include "cli/Options.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "engine/Transition.h"
#include "platform/sdl/SdlApp.h"
#include "play/Autopilot.h"
#include "play/KeyControls.h"
#include "play/ReplayFile.h"

// The data directory as seen from the binary's directory; the build sets it from its install layout.
#ifndef ZORVANE_DATA_FROM_BIN
#define ZORVANE_DATA_FROM_BIN "../share/zorvane"
#endif

namespace {

// Prefers the link in /proc because argv[0] may be a bare name found through PATH, from which the
// data directory cannot be worked out. readlink adds no terminating zero, so the string is built
// from the returned length. If it fails, argv[0] is used, or an empty string when that is null.
std::string executablePath(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    return argv0 ? argv0 : "";
}

}  // namespace

int main(int argc, char** argv) {
    OptionsResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok()) {
        std::cerr << "zorvane: " << parsed.error << " (see zorvane --help)\n";
        return exitBadCommandLine;
    }
    Options options = parsed.options;
    // Answered before the data is looked up, so --help and --version work even when the game's
    // data is missing.
    if (options.help) {
        std::cout << usageText();
        return exitOk;
    }
    if (options.version) {
        std::cout << versionText();
        return exitOk;
    }
    ResourceSearch resources = findResources(options.resources, executablePath(argv[0]), ZORVANE_DATA_FROM_BIN);
    if (!resources.found()) {
        std::cerr << missingResourcesMessage(resources) << "\n";
        return exitNoGameData;
    }
    // From here on the option holds the directory found, and both the driver and the window take
    // it from there.
    options.resources = resources.dir;

    // Headless runs end here. The driver gets the --replay path within its options, so the loading
    // below serves the window alone.
    if (options.headless) {
        Driver driver(options);
        return driver.run(std::cerr);
    }

    // Declared at this level because the frame hook below holds a reference to it, so it must live
    // until runWindowed returns.
    Replay replay;
    if (!options.replay.empty()) {
        // Read and checked before the window is set up, so an unreadable or unwatchable replay
        // ends the program with a message and exit code 5.
        ReplayRead read = loadReplayFile(options.replay);
        if (!read.ok()) {
            std::cerr << "zorvane: " << options.replay << ": " << read.error << "\n";
            return exitReplayMismatch;
        }
        if (std::string problem = BattleSession::cannotWatch(read.replay); !problem.empty()) {
            std::cerr << "zorvane: " << options.replay << ": " << problem << "\n";
            return exitReplayMismatch;
        }
        replay = std::move(read.replay);
    }

    engine::Log::setVerbose(options.verbose);
    // Without --seed each start draws differently; an explicit --seed=0 is still honoured, thanks
    // to seedGiven.
    engine::gameRandom().seed(options.seedGiven ? options.seed : static_cast<unsigned>(std::time(nullptr)));
    // The hooks and the control handler refer to autopilot and keys by reference, so these locals
    // must outlast runWindowed.
    GameApp app;
    Autopilot autopilot;
    KeyControls keys;
    platform::sdl::WindowOptions window;
    window.resources = options.resources;
    window.dataDir = options.dataDir;
    window.fullscreen = options.fullscreen;
    window.verbose = options.verbose;
    window.renderer = options.renderer == RendererOption::Software ? platform::sdl::RendererPath::Software
                      : options.renderer == RendererOption::Gpu    ? platform::sdl::RendererPath::Gpu
                                                                   : platform::sdl::RendererPath::Auto;
    if (options.autoplay)
        window.frameHooks.push_back([&autopilot](engine::Runner& runner) { autopilot.beforeFrame(runner); });
    window.frameHooks.push_back([&keys](engine::Runner& runner) { keys.beforeFrame(runner); });
    if (!options.replay.empty()) {
        // The replay instead of the splash, from the first frame; its end leads to the main menu.
        auto started = std::make_shared<bool>(false);
        // Inserted at the front of the list, ahead of the autopilot and key hooks. The flag is
        // held by shared_ptr so that copies of this lambda share it; with a flag each, a copy
        // could start the replay again.
        window.frameHooks.insert(window.frameHooks.begin(), [started, &replay](engine::Runner& runner) {
            if (*started) return;
            *started = true;
            engine::Stage& stage = runner.stage();
            // A different height only draws a warning, and the replay starts all the same.
            if (int(stage.getWinSize().height) != replay.designHeight)
                std::cerr << "zorvane: the replay was recorded on a screen " << replay.designHeight
                          << " points high, this window is " << int(stage.getWinSize().height)
                          << ": it may play differently\n";
            // Runs later, when the replay ends, so it asks for the current stage then instead of
            // capturing a reference to this frame's.
            auto toMenu = [](int) {
                engine::Stage* s = engine::Stage::current();
                s->replaceScene(engine::TransitionFade::create(1.0, WelcomeLayer::scene()));
            };
            // If no scene comes back, the stage keeps the one it has, and since the flag is
            // already set there is no second try.
            if (auto scene = WatchLayer::scene(replay, toMenu)) stage.replaceScene(scene);
        });
    }
    // Host events go to the same KeyControls object as the frame hook, so both work on one state.
    window.controlHandler = [&keys](engine::Runner& runner, const engine::HostEvent& e) { keys.control(runner, e); };
    return platform::sdl::runWindowed(app, window);
}
