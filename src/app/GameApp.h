#pragma once
// The application object: sets up the view and design size at launch, runs the splash, and
// quiets or wakes the loop and the sound when the app leaves or regains the foreground.
#include "engine/Application.h"

class GameApp : public engine::Application {
public:
    GameApp() = default;
    ~GameApp() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
