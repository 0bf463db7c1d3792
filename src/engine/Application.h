#pragma once
// The application object the platform layer calls at launch and on the application events.
namespace engine {

class Application {
public:
    virtual ~Application() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The window is still seen but another one has the focus (desktops): by default the same as
    // going to the background and back.
    virtual void applicationDidLoseFocus() { applicationDidEnterBackground(); }
    virtual void applicationDidGainFocus() { applicationWillEnterForeground(); }
};

}  // namespace engine
