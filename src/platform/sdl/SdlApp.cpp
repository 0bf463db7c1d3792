// The windowed host over SDL2: the window, its renderer, SDL's events turned into the runner's host
// events, and the executor (run the runner, present, sleep). Needs a display (SDL video); without
// a sound device the game runs silently; one window only.
#include "platform/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/AudioPlayer.h"
#include "engine/Log.h"
#include "engine/PointerInput.h"
#include "engine/Renderer.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "engine/Texture.h"
#include "engine/Touch.h"
#include "engine/Viewport.h"
#include "platform/sdl/QuietAlsa.h"
#include "platform/sdl/SdlAudioPlayer.h"
#include "platform/sdl/SdlControls.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/TtfTextRasterizer.h"
#include "platform/sdl/WindowManagerProbe.h"

namespace platform::sdl {

namespace {

using engine::kDesignHeight;
using engine::kDesignWidth;

// Below half the design size the digits and the buttons' words are too small to read.
constexpr int kMinimumWidth = int(kDesignWidth) / 2, kMinimumHeight = int(kDesignHeight) / 2;

// SDL's stand-in video drivers show nothing; they count as a display only when named in
// SDL_VIDEODRIVER.
bool videoDriverIsReal(const char* driver) {
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasecmp(asked, driver) == 0;
}

// The platform the stage asks for its view: opens the window on first request.
class WindowPlatform : public engine::Platform {
public:
    WindowPlatform(bool fullscreen, bool software, const engine::ResourceSource& resources)
        : fullscreen_(fullscreen), software_(software), resources_(resources) {}
    ~WindowPlatform() override {
        renderer_.reset();
        device_.reset();
        if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    engine::Ref<engine::View> createView(const std::string& name) override {
        if (!window_ && !open(name)) return {};
        if (!view_)
            view_ = engine::Ref<engine::View>(new engine::View(name, engine::Viewport::layoutFrame(outputSize())));
        return view_;
    }

    // A desktop has no share sheet: the line goes to the clipboard.
    engine::ShareResult share(const std::string& text) override {
        if (SDL_SetClipboardText(text.c_str()) == 0) return engine::ShareResult::Copied;
        engine::logError("cannot copy to the clipboard: %s", SDL_GetError());
        return engine::ShareResult::Unavailable;
    }

    // The desktop's vibration is its pads' rumble (the game asks only with its effects on).
    void vibrate(int milliseconds) override {
        if (rumble) rumble(milliseconds);
    }
    std::function<void(int)> rumble;

    // Where the latest battle's replay went is a routine line (shown with --verbose): the panel says
    // only that it was kept.
    void offerFile(const std::string& path, const std::string& keepAs) override {
        (void)keepAs;
        engine::log("the replay of this battle is %s", path.c_str());
    }

    SDL_Window* window() const { return window_; }
    engine::Renderer* renderer() const { return renderer_.get(); }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }

    engine::Size outputSize() const { return device_ ? device_->outputSize() : engine::Size(); }
    // The window's size in window units (differs from the output's pixels on high-DPI screens).
    engine::Size windowSize() const {
        int w = 0, h = 0;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        return engine::Size(float(w), float(h));
    }

    void toggleFullscreen() {
        if (!window_) return;
        if (covering_) {
            uncover();
            return;
        }
        bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (on || windowManagerRuns())
            SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        else
            cover();
    }

private:
    bool open(const std::string& name) {
        // The portrait design size at scale 1 when the usable display holds it, else scaled to fit.
        int w = int(kDesignWidth), h = int(kDesignHeight);
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const int margin = 48;  // title bar and frame
            float s =
                std::min({1.f, float(usable.w - margin) / kDesignWidth, float(usable.h - margin) / kDesignHeight});
            if (s > 0.1f) {
                w = int(std::lround(kDesignWidth * s));
                h = int(std::lround(kDesignHeight * s));
            }
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        const bool coverAtStart = fullscreen_ && !windowManagerRuns();
        if (fullscreen_ && !coverAtStart) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            engine::logError("cannot create the window: %s", SDL_GetError());
            return false;
        }
        setIcon();
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        if (!software_) {
            sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (!sdlRenderer_) engine::log("no hardware renderer (%s); using the software renderer", SDL_GetError());
        }
        if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!sdlRenderer_) {
            engine::logError("cannot create a renderer: %s", SDL_GetError());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        // Set only now: a window recreated for the renderer (a GL one) has lost the size hints given
        // before, and is put back where a centred window of the first size would stand.
        SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
        if (coverAtStart) cover();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdlRenderer_, &info);
        const bool blits = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        engine::log("drawing with SDL's %s renderer%s", info.name ? info.name : "?", blits ? ", by blits" : "");
        device_ = std::make_unique<SdlRenderer>(sdlRenderer_, blits, SDL_GetWindowPixelFormat(window_));
        renderer_ = std::make_unique<engine::Renderer>(*device_);
        // Making the renderer may hide and show the window again (a GL window is recreated); those
        // are not the user's doing and must not reach the game as background and foreground.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_WINDOWEVENT);
        return true;
    }

    // The window's icon: the same picture as the desktop's icon set.
    void setIcon() {
        std::string bytes;
        engine::Ref<engine::Texture> icon;
        if (resources_.read("icon.png", bytes)) icon = engine::Texture::decode(bytes, "icon.png");
        if (!icon) {
            engine::logError("cannot load the window icon '%s'", resources_.locate("icon.png").c_str());
            return;
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->getPixels().data()),
                                                                  icon->getWidth(), icon->getHeight(), 32,
                                                                  icon->getWidth() * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    // Fullscreen without a window manager: the window itself covers its display.
    void cover() {
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) return;
        SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
        SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        covering_ = true;
    }
    void uncover() {
        SDL_SetWindowSize(window_, restore_.w, restore_.h);
        SDL_SetWindowPosition(window_, restore_.x, restore_.y);
        covering_ = false;
    }

    bool fullscreen_, software_;
    const engine::ResourceSource& resources_;
    bool covering_ = false;
    SDL_Rect restore_{};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> device_;
    std::unique_ptr<engine::Renderer> renderer_;
    engine::Ref<engine::View> view_;
};

// SDL's events as the runner's host events; window-only matters (fullscreen) stay here.
class EventTranslator {
public:
    EventTranslator(engine::Runner& runner, WindowPlatform& platform)
        : runner_(runner), platform_(platform), pointer_(runner),
          controls_([&runner](const engine::HostEvent& e) { runner.post(e); }) {}

    SdlControls& controls() { return controls_; }

    void handle(const SDL_Event& e) {
        using engine::HostEvent;
        using engine::TouchPhase;
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_F11 || ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                              (e.key.keysym.mod & KMOD_ALT)))) {
            platform_.toggleFullscreen();
            return;
        }
        if (controls_.handle(e)) return;
        switch (e.type) {
            case SDL_QUIT: runner_.post(HostEvent::of(HostEvent::Type::Quit)); break;
            // The mouse events SDL makes of fingers are dropped: the fingers come on their own.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                pointer_.mouse(e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                               e.button.button == SDL_BUTTON_LEFT, engine::Vec2(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                pointer_.mouse(TouchPhase::Moved, false, engine::Vec2(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: finger(e.type, e.tfinger); break;
            case SDL_WINDOWEVENT: window(e.window.event); break;
            default: break;
        }
    }

    // A hidden or minimised window is not drawn.
    bool hidden() const { return hidden_; }

private:
    void finger(Uint32 type, const SDL_TouchFingerEvent& f) {
        using engine::TouchPhase;
        if (f.touchId == SDL_MOUSE_TOUCHID) return;
        // Finger positions are fractions of the window.
        const engine::Size window = platform_.windowSize();
        const TouchPhase phase = type == SDL_FINGERDOWN     ? TouchPhase::Began
                                 : type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                            : TouchPhase::Ended;
        pointer_.finger(phase, f.fingerId, {f.x * window.width, f.y * window.height});
    }
    void window(Uint8 event) {
        using T = engine::HostEvent::Type;
        switch (event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                hidden_ = true;
                runner_.post(engine::HostEvent::of(T::Background));
                break;
            // Another window in front is not the background: the game freezes, the music waits.
            case SDL_WINDOWEVENT_FOCUS_LOST: runner_.post(engine::HostEvent::of(T::FocusLost)); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                hidden_ = false;
                runner_.post(engine::HostEvent::of(T::Foreground));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: runner_.post(engine::HostEvent::of(T::FocusGained)); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: runner_.setOutput(platform_.outputSize(), platform_.windowSize()); break;
            default: break;
        }
    }

    engine::Runner& runner_;
    WindowPlatform& platform_;
    engine::PointerInput pointer_;
    SdlControls controls_;
    bool hidden_ = false;
};

}  // namespace

std::string userDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] != '/') unsetenv("XDG_DATA_HOME");
    std::string dir;
    if (char* pref = SDL_GetPrefPath("zorvane", "Zorvane")) {
        dir = pref;
        SDL_free(pref);
    }
    return dir;
}

int runWindowed(engine::Application& app, const WindowOptions& options) {
    // The mouse makes no finger events; the mouse events SDL makes from fingers are dropped below.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const RendererDecision path = chooseRenderer(options.renderer);
    // The window's own framebuffer, not a GL texture standing in for it: no GL driver is loaded.
    if (path.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zorvane: no display available (%s); run with --headless for a window-free run\n",
                     SDL_GetError());
        return 1;
    }
    // Without a display SDL falls back to a driver that shows nothing; a game nobody can see is not
    // a start. Those drivers are used only when asked for by name (tests do).
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !videoDriverIsReal(driver)) {
        std::fprintf(stderr,
                     "zorvane: no display available (only SDL's '%s' video driver); run with --headless "
                     "for a window-free run\n",
                     driver);
        SDL_Quit();
        return 1;
    }
    int exitCode = 0;
    {
        if (!options.verbose) quietAlsaErrors();
        std::string audioError;
        engine::DirectorySource resources(options.resources);
        std::unique_ptr<engine::AudioPlayer> audio = SdlAudioPlayer::open(resources, audioError);
        if (!audio) {
            engine::logError("no sound device (%s); playing silently", audioError.c_str());
            audio = std::make_unique<engine::RecordingAudioPlayer>();
        }
        TtfTextRasterizer text(resources);

        std::string dataDir = options.dataDir;
        if (dataDir.empty()) {
            dataDir = userDataDirectory();
            if (dataDir.empty()) {
                engine::logError("no writable directory from SDL (%s); using the working directory", SDL_GetError());
                dataDir = "./";
            }
        }

        engine::log("renderer: %s: %s", path.software ? "software, blits" : "accelerated", path.why.c_str());
        WindowPlatform platform(options.fullscreen, path.software, resources);
        engine::DirectoryStorage storage(dataDir);
        engine::StageServices services;
        services.platform = &platform;
        services.audio = audio.get();
        services.text = &text;
        services.writablePath = dataDir;
        services.resources = &resources;
        services.storage = &storage;
        std::unique_ptr<engine::Stage> stage;
        // A desktop directory is ready at once; the stage reads the settings as it is made.
        storage.whenReady([&] { stage = std::make_unique<engine::Stage>(services); });
        engine::Stage::install(stage.get());
        auto runner = std::make_unique<engine::Runner>(*stage, &app);
        for (const auto& hook : options.frameHooks) runner->addFrameHook(hook);
        if (options.controlHandler) runner->setControlHandler(options.controlHandler);
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            engine::log("no game controllers (%s); keys, mouse and touch still play", SDL_GetError());

        bool launched = app.applicationDidFinishLaunching();
        if (!launched) {
            engine::logError("the application did not launch");
            exitCode = 1;
        }
        // An application that never asked for a view still gets the window.
        if (launched && !stage->getView()) {
            if (auto view = platform.createView("Zorvane")) stage->setView(view);
        }
        if (launched && !platform.window()) {
            std::fprintf(stderr, "zorvane: no display available (%s); run with --headless for a window-free run\n",
                         SDL_GetError());
            exitCode = 1;
        }

        if (exitCode == 0) {
            const double freq = double(SDL_GetPerformanceFrequency());
            auto seconds = [freq] { return double(SDL_GetPerformanceCounter()) / freq; };
            EventTranslator events(*runner, platform);
            platform.rumble = [&events](int ms) { events.controls().rumble(ms); };
            runner->setOutput(platform.outputSize(), platform.windowSize());
            runner->advance(seconds());  // starts the clock

            while (runner->isRunning()) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) events.handle(e);
                if (!runner->isRunning()) break;
                const int ran = runner->advance(seconds());
                if (!runner->isRunning()) break;

                // A picture only after a step: presenting the same frame again costs a whole frame's
                // drawing and shows nothing new.
                if (ran > 0 && !events.hidden()) {
                    runner->draw(*platform.renderer());
                    SDL_RenderPresent(platform.sdlRenderer());
                }
                // Then to sleep until the next step is due: without vsync (or with one that does not
                // wait) that makes one present per step; a present that waited for the display has
                // mostly used the time already. The loop never spins.
                const double wait = runner->nextFrameDue() - seconds();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
            platform.rumble = nullptr;  // the pads go with the events
        }
        // The scene goes before the caches and devices it uses.
        runner.reset();
        stage.reset();
        engine::Stage::install(nullptr);
    }
    SDL_Quit();
    return exitCode;
}

}  // namespace platform::sdl
