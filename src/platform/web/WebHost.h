#pragma once
// The page's platform layer: the canvas (sized to the device pixel ratio, the portrait design
// letterboxed in any window shape), touch and mouse input, the requestAnimationFrame loop stepping
// the game in fixed 1/60 s frames whatever the display's rate, and the page hidden or shown as
// application background and foreground. Needs a canvas with the id "canvas"; without WebGL the game
// runs unseen. Knows the engine only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Stage.h"
#include "engine/Touch.h"

namespace engine {
class Application;
}

namespace platform::web {

class WebGlRenderer;

class WebHost : public engine::Platform {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr int kMaxCatchUpFrames = 5;

    WebHost();
    ~WebHost() override;

    // The reason there is no WebGL (empty when there is).
    const std::string& glError() const { return glError_; }
    engine::Ref<engine::View> createView(const std::string& name) override;

    // Starts the frame loop on this stage and application. `beforeFrame` runs before every fixed
    // frame (the autopilot uses it).
    void start(engine::Stage& stage, engine::Application& app, std::function<void(engine::Stage&)> beforeFrame);

    // For tests and measurements: fixed frames per display frame (1 normally), holding the game
    // still (frames are drawn, none is stepped), and the cost in milliseconds of the recent display
    // frames that stepped the game (steps plus drawing).
    void setSpeed(int framesPerDisplayFrame);
    void setHold(bool hold) { hold_ = hold; }
    const std::vector<float>& frameCosts() const { return costs_; }
    void clearFrameCosts() { costs_.clear(); }

    // Called from the page's event handlers.
    void pointer(engine::TouchPhase phase, int browserId, bool mouse, float cssX, float cssY);
    void visibility(bool visible);
    bool frame(double nowMs);

private:
    struct Event {
        engine::TouchPhase phase;
        int id;
        engine::Vec2 at;
    };
    void fitCanvas();
    engine::Size portraitFrame() const;
    int touchId(int browserId, bool create);

    std::unique_ptr<WebGlRenderer> renderer_;
    std::string glError_;
    engine::Ref<engine::View> view_;
    engine::Stage* stage_ = nullptr;
    engine::Application* app_ = nullptr;
    std::function<void(engine::Stage&)> beforeFrame_;
    std::vector<Event> events_;
    std::vector<std::pair<int, int>> touches_;  // browser touch identifier -> touch id (1, 2, ...)
    bool mouseDown_ = false;
    int canvasW_ = 0, canvasH_ = 0;
    double cssW_ = 0, cssH_ = 0;
    double lastMs_ = -1, acc_ = 0;
    int speed_ = 1;
    bool hold_ = false, background_ = false;
    std::vector<float> costs_;
};

}  // namespace platform::web
