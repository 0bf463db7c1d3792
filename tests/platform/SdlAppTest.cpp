// The windowed run on SDL's dummy video and sound drivers: the application's launch gets the
// window through the platform, frames run until the stage ends; no display gives exit code 1.
#include <gtest/gtest.h>

#include <SDL.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Application.h"
#include "engine/Layer.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "engine/Touch.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlApp.h"

using namespace engine;

namespace {

// Sets one environment variable for the length of a scope and puts the earlier state back at its
// end. Several in one scope unwind in reverse order, so nested changes of the same name come out
// right.
struct ScopedEnv {
    std::string name, old;
    // Tells a variable that was unset from one that was set to the empty string; the destructor
    // unsets the first and restores the second.
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may not outlive a
        // change to that variable.
        if (had) old = o;
        setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// One touch callback, kept as plain values so that the test can check it after the run, when the
// stage is gone.
struct Seen {
    TouchPhase phase;
    int id;
    Vec2 at;
};

// The smallest application that opens a window and listens for touches. Its callbacks only record
// what they were told, and the tests read the records once runWindowed has returned.
struct TinyApp : Application {
    std::string viewName;
    Size frame;
    int backgrounds = 0, foregrounds = 0;
    std::vector<Seen> touches;
    bool applicationDidFinishLaunching() override {
        Stage* stage = Stage::current();
        if (!stage->getView()) stage->setView(stage->getPlatform()->createView("Zorvane"));
        // Without a view the launch reports failure and viewName stays empty.
        if (!stage->getView()) return false;
        viewName = stage->getView()->getName();
        frame = stage->getView()->getFrameSize();
        stage->setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
        auto scene = Scene::create();
        auto layer = Layer::create();
        auto listener = TouchListener::create();
        listener->onTouchBegan = [this](Touch* t) {
            touches.push_back({TouchPhase::Began, t->getId(), t->getLocation()});
            return true;
        };
        listener->onTouchMoved = [this](Touch* t) {
            touches.push_back({TouchPhase::Moved, t->getId(), t->getLocation()});
        };
        listener->onTouchEnded = [this](Touch* t) {
            touches.push_back({TouchPhase::Ended, t->getId(), t->getLocation()});
        };
        layer->addTouchListener(listener);
        scene->addChild(layer);
        stage->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    void applicationDidLoseFocus() override { ++focusLost; }
    void applicationDidGainFocus() override { ++focusGained; }
    int focusLost = 0, focusGained = 0;
};

TEST(SdlAppTest, RunsFixedFramesUntilTheStageEnds) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy"), audio("SDL_AUDIODRIVER", "dummy");
    media_test::TempDir data;
    TinyApp app;
    int frames = 0;
    platform::sdl::WindowOptions options;
    options.dataDir = data.path();
    // The hook runs once per frame and ends the stage in its third call. The exact count checked
    // below shows that no further frame runs after the end was asked for.
    options.frameHooks.push_back([&](Runner& runner) {
        if (++frames == 3) runner.stage().end();
    });
    EXPECT_EQ(platform::sdl::runWindowed(app, options), 0);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(app.viewName, "Zorvane");
    EXPECT_GT(app.frame.width, 0);
    EXPECT_GT(app.frame.height, app.frame.width);  // portrait
    // The run must take its stage down with it, or the next test would start with a stale current
    // stage.
    EXPECT_EQ(Stage::current(), nullptr);
}

// Queues a left-button mouse event in window pixels, y down. Motion and button events use
// different members of the SDL_Event union, so the type decides which is filled; every type but
// SDL_MOUSEMOTION is treated as a button event. SDL copies the event into its queue, so the local
// may go out of scope.
void pushMouse(Uint32 type, Sint32 x, Sint32 y, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// Queues a finger event. SDL gives finger positions as fractions of the window from 0 to 1, y
// down, not in pixels as for the mouse.
void pushFinger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

void pushWindow(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// Mouse and finger events become touches in design points (the copies SDL makes of one as the other
// are dropped), and window state changes become one background and one foreground event.
TEST(SdlAppTest, InputBecomesTouchesAndWindowChangesAppEventsOnce) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy"), audio("SDL_AUDIODRIVER", "dummy");
    media_test::TempDir data;
    TinyApp app;
    int frames = 0;
    Size win;
    platform::sdl::WindowOptions options;
    options.dataDir = data.path();
    options.frameHooks.push_back([&](Runner& runner) {
        Stage& stage = runner.stage();
        ++frames;
        Size px = stage.getView()->getFrameSize();
        win = stage.getWinSize();
        // A quarter of the height from the top. With y pointing up in design points this is 0.75
        // of the height: in a window 960 high, pixel 240 from the top is 720 from the bottom.
        int x = int(px.width / 2), y = int(px.height / 4);
        // The whole batch goes in during one frame and SDL's queue keeps its order, so the
        // expected touches are the mouse's three and then the finger's two. Losing focus comes
        // before minimizing and regaining it after restoring, the nesting that must still count as
        // one trip to the background.
        if (frames == 1) {
            pushMouse(SDL_MOUSEBUTTONDOWN, x, y, 0);
            pushMouse(SDL_MOUSEMOTION, x + 10, y, SDL_TOUCH_MOUSEID);  // made from a finger: dropped
            pushMouse(SDL_MOUSEMOTION, x, y + 10, 0);
            pushMouse(SDL_MOUSEBUTTONUP, x, y + 10, 0);
            pushFinger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 5, 0.1f, 0.1f);  // made from the mouse: dropped
            pushFinger(SDL_FINGERDOWN, 1, 77, 0.25f, 0.5f);
            pushFinger(SDL_FINGERUP, 1, 77, 0.25f, 0.5f);
            pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
            pushWindow(SDL_WINDOWEVENT_MINIMIZED);
            pushWindow(SDL_WINDOWEVENT_RESTORED);
            pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        if (frames == 3) {
            // Another window clicked: a focus change, not the background.
            pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
            pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        // Leaves nine frames after the last push for the queued events to be handled before the
        // run ends.
        if (frames == 12) stage.end();
    });
    ASSERT_EQ(platform::sdl::runWindowed(app, options), 0);
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_EQ(app.focusLost, 2);
    EXPECT_EQ(app.focusGained, 2);
    // Fatal on a mismatch, because the loop below indexes five entries. If both of SDL's copies
    // got through there would be seven.
    ASSERT_EQ(app.touches.size(), 5u);
    struct Want {
        TouchPhase phase;
        bool mouse;
        float x, y;  // fractions of the window, y up
    };
    const Want want[] = {
        {TouchPhase::Began, true, 0.5f, 0.75f},  {TouchPhase::Moved, true, 0.5f, 0.75f},
        {TouchPhase::Ended, true, 0.5f, 0.75f},  {TouchPhase::Began, false, 0.25f, 0.5f},
        {TouchPhase::Ended, false, 0.25f, 0.5f},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Seen& s = app.touches[i];
        EXPECT_EQ(s.phase, want[i].phase);
        // The mouse has touch id 0 and a finger must get another, so that the two can't be taken
        // for one touch.
        if (want[i].mouse)
            EXPECT_EQ(s.id, 0);
        else
            EXPECT_NE(s.id, 0);
        EXPECT_NEAR(s.at.x, want[i].x * win.width, 3);
        // The tolerance is in design points, 540 across the window, so it depends on the window's
        // scale: 10 pixels are 10 points in a window 540 wide and 15 in one 360 wide.
        EXPECT_NEAR(s.at.y, want[i].y * win.height, 16);  // the move went 10 pixels down
    }
}

// An empty or relative XDG_DATA_HOME counts as unset: the record goes under ~/.local/share, never
// under the filesystem's root or wherever the game was started.
TEST(SdlAppTest, UserDataDirectoryFollowsTheXdgRules) {
    media_test::TempDir home, xdg;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    const std::string fallback = home.path() + "/.local/share/zorvane/Zorvane/";
    const struct {
        std::string xdg, want;
    } cases[] = {{"", fallback}, {"relative/dir", fallback}, {xdg.path(), xdg.path() + "/zorvane/Zorvane/"}};
    for (const auto& c : cases) {
        // Scoped to one pass of the loop, so each case starts from the variable's original state.
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg.c_str());
        EXPECT_EQ(platform::sdl::userDataDirectory(), c.want) << "XDG_DATA_HOME='" << c.xdg << "'";
        // Asking for the path also creates the directory, parents included; the caller need not do
        // so.
        EXPECT_TRUE(std::filesystem::is_directory(c.want)) << c.want;
    }
}

// An X server of its own (Xvfb, no window manager), 1080 x 1920; no display number when there is none.
class OwnXServer {
public:
    OwnXServer() {
        // Both tools are checked before anything is started. Each early return leaves display_
        // empty, which the test takes as a reason to skip.
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // With -displayfd the server picks a free display number itself and writes it to the
            // pipe, whose write end stays open across exec.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1080x1920x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit leaves out the exit handlers and buffered output
            // that the fork copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end: if the child dies without writing, read then
        // returns 0 instead of blocking for good.
        close(fds[1]);
        char buf[32];
        ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        // The server writes digits and a newline; atoi stops at the newline, so "99\n" becomes
        // ":99".
        if (n > 0) display_ = ":" + std::to_string(std::atoi(std::string(buf, size_t(n)).c_str()));
    }
    ~OwnXServer() {
        // The guard matters after a failed fork too: kill with a pid of -1 would signal every
        // process the user may signal. waitpid then reaps the server so that no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The window's place and size on the X server, as X has them ("X,Y WxH"), from a run of the
// windowed host in fullscreen on the path asked for, in a child process (the GL driver stays out
// of the test's process).
std::string fullscreenGeometry(const std::string& display, platform::sdl::RendererPath path) {
    return media_test::inChildProcess([&] {
        // Plain setenv is enough here, as the change ends with the child process.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        media_test::TempDir data;
        TinyApp app;
        std::string geometry = "no frame";
        int frames = 0;
        platform::sdl::WindowOptions options;
        options.dataDir = data.path();
        options.fullscreen = true;
        options.renderer = path;
        options.frameHooks.push_back([&](Runner& runner) {
            // Earlier frames are let pass so that the window is in place before it is measured.
            if (++frames < 10) return;
            geometry.clear();
            if (FILE* p = popen("xdotool search --name '^Zorvane$' getwindowgeometry --shell", "r")) {
                // These stay -1 when xdotool finds no window, giving "-1,-1 -1x-1", which can't
                // match a real geometry.
                int x = -1, y = -1, w = -1, h = -1;
                char line[128];
                while (std::fgets(line, sizeof line, p)) {
                    // Each sscanf changes its variable only when the line starts with its key, so
                    // all four can be tried on every line, whatever the order.
                    std::sscanf(line, "X=%d", &x);
                    std::sscanf(line, "Y=%d", &y);
                    std::sscanf(line, "WIDTH=%d", &w);
                    std::sscanf(line, "HEIGHT=%d", &h);
                }
                pclose(p);
                geometry = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                           std::to_string(h);
            }
            runner.stage().end();
        });
        const int rc = platform::sdl::runWindowed(app, options);
        // A failed run comes back as text in place of the geometry, so the failing comparison in
        // the parent shows the exit code.
        return rc == 0 ? geometry : "exit code " + std::to_string(rc);
    });
}

// Without a window manager the game's window covers the screen itself, on either path (the GL
// renderer makes its window anew, and that one must cover it too).
TEST(SdlAppTest, FullscreenWithoutAWindowManagerCoversTheScreenOnBothPaths) {
    // One server serves both runs and must outlive them; its destructor stops it at the end of the
    // test.
    OwnXServer x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb or no xdotool";
    for (const auto path : {platform::sdl::RendererPath::Software, platform::sdl::RendererPath::Gpu})
        EXPECT_EQ(fullscreenGeometry(x.display(), path), "0,0 1080x1920")
            << (path == platform::sdl::RendererPath::Gpu ? "GL" : "blits");
}

TEST(SdlAppTest, NoDisplayIsOneErrorLineAndExitCodeOne) {
    // SDL can't start video with a driver name it doesn't know, which stands for a machine without
    // a display.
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
