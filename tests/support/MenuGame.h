#pragma once
// The whole game as a fresh process starts it, launched on a headless host of its own and run to
// its main menu.
#include <memory>

#include "app/GameApp.h"
#include "cli/Driver.h"
#include "platform/headless/HeadlessHost.h"
#include "play/SceneProbe.h"

namespace gametest {

struct MenuGame {
    MenuGame() {
        Driver::resetGameState();
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        host = std::make_unique<platform::headless::HeadlessHost>(c);
        ok = host->launch(app);
        for (int i = 0; i < 800 && ok && !SceneProbe::isOnScreen(host->stage(), "WelcomeLayer"); ++i) host->step();
    }
    engine::Stage& stage() { return host->stage(); }
    BattleLayer* battle() { return SceneProbe::battle(stage()); }

    GameApp app;
    std::unique_ptr<platform::headless::HeadlessHost> host;
    bool ok = false;
};

}  // namespace gametest
