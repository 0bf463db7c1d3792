#pragma once
// The page's platform layer: the canvas (sized to the device pixel ratio; the engine's viewport
// letterboxes the portrait design in any window shape), touch and mouse as the runner's host
// events, the keyboard and a game controller as the runner's controls, sharing (the share sheet or
// the clipboard), files kept and picked through the page, the requestAnimationFrame loop that hands the runner the
// display's time (it steps the game in fixed 1/60 s frames whatever the display's rate), and the page hidden or shown
// as application background and foreground. Needs a canvas with the id "canvas"; without WebGL
// the game runs unseen. Knows the engine only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Runner.h"
#include "engine/Stage.h"

namespace engine {
class PointerInput;
class Renderer;
class Storage;
}  // namespace engine

namespace platform::web {

class WebGlContext;

class WebHost : public engine::Platform {
public:
    WebHost();
    ~WebHost() override;

    // The reason there is no WebGL (empty when there is).
    const std::string& glError() const { return glError_; }
    engine::Ref<engine::View> createView(const std::string& name) override;
    // The browser's share sheet where it has one, else the clipboard.
    engine::ShareResult share(const std::string& text) override;
    // The phone's vibration (where the browser has one).
    void vibrate(int milliseconds) override;
    // The page offers the file (in the writable directory) to keep.
    void offerFile(const std::string& path, const std::string& keepAs) override;
    // The share sheet with the file where the browser shares files, else a download (both Shared:
    // the system has it). The page's hidden file input picks a file; a replay picked is watched.
    bool canKeepFile() const override;
    engine::ShareResult keepFile(const std::string& name, const std::string& mediaType,
                                 const std::string& bytes) override;
    bool canPickFile() const override;
    void pickFile(const std::string& accept) override;
    // Whether the page's second package (what follows the splash) is in; asked, the page shows
    // its loading screen until it is.
    bool resourcesArrived() const override;

    // Starts the input and the frame loop of this runner; the storage is committed when the page
    // is hidden.
    void start(engine::Runner& runner, engine::Storage& storage);

    // A tab cannot close itself: when the game ends, the loop idles and this runs once (the page
    // shows its closed screen); reopen() runs the game again from there.
    void setClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }
    bool isClosed() const { return closed_; }
    void reopen();

    // For tests and measurements: fixed frames per display frame (1: as the clock says), holding
    // the game still (frames are drawn, none is stepped), and the cost in milliseconds of the recent
    // display frames that stepped the game (steps plus drawing).
    void setSpeed(int framesPerDisplayFrame);
    void setHold(bool hold) { hold_ = hold; }
    const std::vector<float>& frameCosts() const { return costs_; }
    void clearFrameCosts() { costs_.clear(); }

    // From the page's event handlers.
    void touch(engine::TouchPhase phase, int browserId, float cssX, float cssY);
    void mouse(engine::TouchPhase phase, bool leftButton, float cssX, float cssY);
    // A finger's position the browser folded into its next touch move.
    void touchSample(float cssX, float cssY);
    void control(engine::Control control, bool down);
    // Lets go of the held directions (the page lost the keyboard).
    void releaseKeys();
    void visibility(bool visible);
    bool frame(double nowMs);
    void contextLost();
    void contextRestored();

private:
    void fitCanvas();
    void pollGamepad();
    void fingerAt(int browserId, engine::TouchPhase phase, engine::Vec2 css);

    std::unique_ptr<WebGlContext> gl_;
    std::unique_ptr<engine::Renderer> renderer_;
    std::string glError_;
    engine::Ref<engine::View> view_;
    engine::Runner* runner_ = nullptr;
    engine::Storage* storage_ = nullptr;
    std::unique_ptr<engine::PointerInput> pointer_;
    std::vector<std::pair<int, engine::Vec2>> fingers_;  // browser touch id -> its last position, CSS pixels
    int pad_ = 0;                                        // the game controller's buttons at the last look
    engine::Vec2 stick_;
    engine::Size canvas_, css_;
    engine::Vec2 origin_;  // the canvas's top-left on the page, in CSS pixels
    int speed_ = 1;
    bool hold_ = false;
    bool glLost_ = false;  // nothing is drawn until the context comes back
    std::vector<float> costs_;
    std::function<void()> closedHandler_;
    bool closed_ = false;
};

}  // namespace platform::web
