// The windowed run on SDL's dummy video and sound drivers: the application's launch gets the
// window through the platform, frames run until the stage ends; no display gives exit code 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/Application.h"
#include "engine/Layer.h"
#include "engine/Stage.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlApp.h"

using namespace engine;

namespace {

struct ScopedEnv {
    std::string name, old;
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (had) old = o;
        setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

struct TinyApp : Application {
    std::string viewName;
    Size frame;
    int backgrounds = 0;
    bool applicationDidFinishLaunching() override {
        Stage* stage = Stage::current();
        if (!stage->getView()) stage->setView(stage->getPlatform()->createView("Zorvane"));
        if (!stage->getView()) return false;
        viewName = stage->getView()->getName();
        frame = stage->getView()->getFrameSize();
        stage->setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
        stage->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override {}
};

TEST(SdlAppTest, RunsFixedFramesUntilTheStageEnds) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy"), audio("SDL_AUDIODRIVER", "dummy");
    media_test::TempDir data;
    TinyApp app;
    int frames = 0;
    platform::sdl::WindowOptions options;
    options.dataDir = data.path();
    options.beforeFrame = [&](Stage& stage) {
        if (++frames == 3) stage.end();
    };
    EXPECT_EQ(platform::sdl::runWindowed(app, options), 0);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(app.viewName, "Zorvane");
    EXPECT_GT(app.frame.width, 0);
    EXPECT_GT(app.frame.height, app.frame.width);  // portrait
    EXPECT_EQ(Stage::current(), nullptr);
}

TEST(SdlAppTest, NoDisplayIsOneErrorLineAndExitCodeOne) {
    ScopedEnv video("SDL_VIDEODRIVER", "no-such-video-driver");
    TinyApp app;
    testing::internal::CaptureStderr();
    int rc = platform::sdl::runWindowed(app, {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("zorvane: no display available"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(app.viewName, "");
}

}  // namespace
