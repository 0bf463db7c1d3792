// The runner: fixed frames from a host's clock with the catch-up limit, the order of a frame
// (queued events, hooks, tick), application events once per change, quit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Runner.h"
#include "engine/Touch.h"
#include "engine/Viewport.h"
#include "support/EngineStage.h"

using namespace engine;

namespace {

struct CountingApp : Application {
    int backgrounds = 0, foregrounds = 0, focusLost = 0, focusGained = 0;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    void applicationDidLoseFocus() override { ++focusLost; }
    void applicationDidGainFocus() override { ++focusGained; }
};

TEST(Runner, DisplayFramesBecomeFixedFramesWithACatchUpLimit) {
    enginetest::EngineStage env;
    env.runScene();
    Runner runner(env.stage());
    // `due`: the next frame's time after the call, in frames after `base`.
    struct Call {
        double at;
        int frames;
        double base, due;
    } calls[] = {
        {10.0, 0, 10.0, 1},                          // the first call only starts the clock
        {10.0 + kFrameStep, 1, 10.0, 2},             //
        {10.0 + 1.5 * kFrameStep, 0, 10.0, 2},       // half a frame carries over...
        {10.0 + 2.5 * kFrameStep, 1, 10.0, 3},       // ...and adds up
        {10.0 + 3.1 * kFrameStep, 1, 10.0, 4},       // a 120 Hz display: a frame every other call
        {20.0, Runner::kMaxCatchUpFrames, 20.0, 1},  // a stall: no fast-forward
        {20.0 + 0.5 * kFrameStep, 0, 20.0, 1},       // the stall's remainder is dropped
    };
    uint64_t total = 0;
    for (const Call& c : calls) {
        EXPECT_EQ(runner.advance(c.at), c.frames) << c.at;
        EXPECT_NEAR(runner.nextFrameDue(), c.base + c.due * kFrameStep, 1e-9) << c.at;
        total += uint64_t(c.frames);
    }
    EXPECT_EQ(env.stage().getFrameCount(), total);
}

TEST(Runner, ADisplayClockCoarsenedToATenthOfAMillisecondStepsOneFrameADisplayFrame) {
    enginetest::EngineStage env;
    env.runScene();
    Runner runner(env.stage());
    std::map<int, int> runs;  // fixed frames per display frame -> display frames
    for (int i = 0; i <= 600; ++i) {
        const double at = std::floor((10.0 + i * kFrameStep) * 10000.0 + 0.5) / 10000.0;
        const int frames = runner.advance(at);
        if (i > 0) ++runs[frames];
    }
    EXPECT_EQ(runs, (std::map<int, int>{{1, 600}}));
}

TEST(Runner, AFrameDeliversTheQueueThenRunsTheHooksThenTicks) {
    enginetest::EngineStage env;
    Scene* scene = env.runScene();
    std::vector<std::string> seen;
    auto layer = Layer::create();
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch* t) {
        seen.push_back("began " + std::to_string(t->getId()) + " frame " + std::to_string(env.stage().getFrameCount()));
        return true;
    };
    listener->onTouchEnded = [&](Touch* t) { seen.push_back("ended " + std::to_string(t->getId())); };
    layer->addTouchListener(listener);
    scene->addChild(layer);

    Runner runner(env.stage());
    runner.addFrameHook([&](Runner& r) {
        seen.push_back("hook");
        if (r.stage().getFrameCount() == 0) r.post(HostEvent::touch(TouchPhase::Began, 7, {5, 5}));
    });
    runner.post(HostEvent::touch(TouchPhase::Began, 1, {5, 5}));
    runner.post(HostEvent::touch(TouchPhase::Ended, 1, {5, 5}));
    EXPECT_TRUE(seen.empty());  // queued until the frame starts
    runner.step();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 frame 0", "ended 1", "hook", "began 7 frame 0"}));
    EXPECT_EQ(env.stage().getFrameCount(), 1u);
}

TEST(Runner, ApplicationEventsOncePerChangeAndQuitAtOnce) {
    enginetest::EngineStage env;
    env.runScene();
    CountingApp app;
    Runner runner(env.stage(), &app);
    using T = HostEvent::Type;
    // A minimised window also loses focus: two ways of noticing one change.
    for (T t : {T::Background, T::Background, T::Foreground, T::Foreground, T::Background})
        runner.post(HostEvent::of(t));
    runner.step();
    EXPECT_EQ(app.backgrounds, 2);
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_TRUE(runner.isInBackground());
    EXPECT_TRUE(runner.isRunning());
    EXPECT_EQ(app.focusLost + app.focusGained, 0);
    // Focus changes are their own events, once per change, and none while in the background (a
    // minimised window loses its focus too).
    for (T t :
         {T::FocusLost, T::Foreground, T::FocusGained, T::FocusGained, T::FocusLost, T::FocusLost, T::FocusGained})
        runner.apply(HostEvent::of(t));
    EXPECT_EQ(app.focusLost, 1);
    EXPECT_EQ(app.focusGained, 2) << "the focus lost in the background comes back too";
    EXPECT_EQ(app.backgrounds, 2);
    EXPECT_EQ(app.foregrounds, 2);
    runner.post(HostEvent::of(T::Quit));
    EXPECT_FALSE(runner.isRunning());
    runner.advance(0);
    EXPECT_EQ(runner.advance(1), 0);  // nothing runs after quit
}

// With no focus hooks of its own an application hears focus changes as background and foreground.
TEST(Runner, FocusChangesDefaultToBackgroundAndForeground) {
    enginetest::EngineStage env;
    using T = HostEvent::Type;
    struct PlainApp : Application {
        int backgrounds = 0, foregrounds = 0;
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override { ++backgrounds; }
        void applicationWillEnterForeground() override { ++foregrounds; }
    } plain;
    Runner runner(env.stage(), &plain);
    runner.apply(HostEvent::of(T::FocusLost));
    runner.apply(HostEvent::of(T::FocusGained));
    EXPECT_EQ(plain.backgrounds, 1);
    EXPECT_EQ(plain.foregrounds, 1);
}

// A landscape output (a desktop window, a turned tablet) shows the portrait game letterboxed: the
// view lays out for the portrait area inside it, so the design stays the portrait one.
TEST(Runner, ALandscapeOutputKeepsThePortraitDesign) {
    for (Size out : {Size(1080, 1920), Size(1920, 1080), Size(960, 540)}) {
        SCOPED_TRACE(std::to_string(int(out.width)) + "x" + std::to_string(int(out.height)));
        enginetest::EngineStage env;
        env.stage().setView(Ref<View>(new View("test", Size(10, 10))));
        Runner runner(env.stage());
        runner.setOutput(out);
        const Size frame = env.stage().getView()->getFrameSize();
        EXPECT_LT(frame.width, frame.height) << "the layout frame is upright";
        env.stage().setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::FixedWidth);
        EXPECT_EQ(env.stage().getWinSize(), Size(kDesignWidth, kDesignHeight));
        const Rect area = runner.viewport().getArea();
        EXPECT_FLOAT_EQ(area.size.height, out.height);
        EXPECT_NEAR(area.origin.x + area.size.width / 2, out.width / 2, 1) << "centred, to a whole pixel";
    }
}

// The runner tells the stage how many of the host's window units a design point is, from the
// output it fits the design into: a 280-CSS-pixel-wide cover screen at two device pixels each.
TEST(Runner, TheStageKnowsTheWindowUnitsOfAPoint) {
    enginetest::EngineStage env;
    env.stage().setView(Ref<View>(new View("test", Size(10, 10))));
    Runner runner(env.stage());
    EXPECT_EQ(env.stage().getWindowUnitsPerPoint(), 0.f);
    runner.setOutput(Size(560, 1306), Size(280, 653));
    env.stage().setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::FixedWidth);
    runner.step();
    EXPECT_NEAR(env.stage().getWindowUnitsPerPoint(), 280.f / 540, 1e-3);
    runner.setOutput(Size(1120, 2612));  // no window units given: they are the pixels
    runner.step();
    EXPECT_NEAR(env.stage().getWindowUnitsPerPoint(), 1120.f / 540, 1e-2);
}

}  // namespace
