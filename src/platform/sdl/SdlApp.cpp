// The windowed run over SDL2: window, renderer, input, application events and the fixed-step loop.
// Needs a display (SDL video); without a sound device the game runs silently; one window only.
#include "platform/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/AudioPlayer.h"
#include "engine/DrawList.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Touch.h"
#include "platform/sdl/QuietAlsa.h"
#include "platform/sdl/SdlAudioPlayer.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/TtfTextRasterizer.h"

namespace platform::sdl {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kMaxCatchUpFrames = 5;
constexpr int kDesignW = 540, kDesignH = 960;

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
    explicit WindowPlatform(bool fullscreen) : fullscreen_(fullscreen) {}
    ~WindowPlatform() override {
        renderer_.reset();
        if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    engine::Ref<engine::View> createView(const std::string& name) override {
        if (!window_ && !open(name)) return {};
        if (!view_) view_ = engine::Ref<engine::View>(new engine::View(name, portraitFrame()));
        return view_;
    }

    // The output size the game lays itself out for: the output itself when it is portrait; on a
    // landscape output (a desktop monitor in fullscreen) the 9:16 portrait area it shows between bars.
    engine::Size portraitFrame() const {
        engine::Size out = outputSize();
        if (out.width > out.height) out.width = out.height * kDesignW / kDesignH;
        return out;
    }

    SDL_Window* window() const { return window_; }
    SdlRenderer* renderer() const { return renderer_.get(); }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    bool vsync() const { return vsync_; }
    engine::View* view() const { return view_.get(); }

    engine::Size outputSize() const {
        int w = 0, h = 0;
        if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
        return engine::Size(float(w), float(h));
    }
    // Window coordinates to output pixels (they differ on high-DPI screens).
    float pixelRatioX() const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return ww > 0 ? outputSize().width / float(ww) : 1.f;
    }
    float pixelRatioY() const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return wh > 0 ? outputSize().height / float(wh) : 1.f;
    }

    void toggleFullscreen() {
        if (!window_) return;
        bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

private:
    bool open(const std::string& name) {
        // The portrait design size at scale 1 when the usable display holds it, else scaled to fit.
        int w = kDesignW, h = kDesignH;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const int margin = 48;  // title bar and frame
            float s = std::min({1.f, float(usable.w - margin) / kDesignW, float(usable.h - margin) / kDesignH});
            if (s > 0.1f) {
                w = int(std::lround(kDesignW * s));
                h = int(std::lround(kDesignH * s));
            }
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            engine::logError("cannot create the window: %s", SDL_GetError());
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdlRenderer_) {
            engine::log("no hardware renderer (%s); using the software renderer", SDL_GetError());
            sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!sdlRenderer_) {
            engine::logError("cannot create a renderer: %s", SDL_GetError());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
        // Making the renderer may hide and show the window again (a GL window is recreated); those
        // are not the user's doing and must not reach the game as background and foreground.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_WINDOWEVENT);
        return true;
    }

    bool fullscreen_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool vsync_ = false;
    engine::Ref<engine::View> view_;
};

// Finger ids become small touch ids, the lowest free one first; 0 stays the mouse's.
class FingerIds {
public:
    int acquire(SDL_FingerID f) {
        auto it = ids_.find(f);
        if (it != ids_.end()) return it->second;
        int id = 1;
        while (taken(id)) ++id;
        ids_[f] = id;
        return id;
    }
    int find(SDL_FingerID f) const {
        auto it = ids_.find(f);
        return it == ids_.end() ? -1 : it->second;
    }
    void release(SDL_FingerID f) { ids_.erase(f); }

private:
    bool taken(int id) const {
        for (auto& [finger, used] : ids_)
            if (used == id) return true;
        return false;
    }
    std::map<SDL_FingerID, int> ids_;
};

}  // namespace

int runWindowed(engine::Application& app, const WindowOptions& options) {
    // The mouse makes no finger events; the mouse events SDL makes from fingers are dropped below.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zorvane: no display available (%s); run with --headless for a window-free run\n",
                     SDL_GetError());
        return 1;
    }
    // Without a display SDL falls back to a driver that shows nothing; a game nobody can see is not
    // a start. Those drivers are used only when asked for by name (tests do).
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !videoDriverIsReal(driver)) {
        std::fprintf(stderr, "zorvane: no display available (only SDL's '%s' video driver); run with --headless "
                             "for a window-free run\n",
                     driver);
        SDL_Quit();
        return 1;
    }
    int exitCode = 0;
    {
        if (!options.verbose) quietAlsaErrors();
        std::string audioError;
        std::unique_ptr<engine::AudioPlayer> audio = SdlAudioPlayer::open(options.resources, audioError);
        if (!audio) {
            engine::logError("no sound device (%s); playing silently", audioError.c_str());
            audio = std::make_unique<engine::RecordingAudioPlayer>();
        }
        TtfTextRasterizer text;

        std::string dataDir = options.dataDir;
        if (dataDir.empty()) {
            if (char* pref = SDL_GetPrefPath("zorvane", "Zorvane")) {
                dataDir = pref;
                SDL_free(pref);
            } else {
                engine::logError("no writable directory from SDL (%s); using the working directory", SDL_GetError());
                dataDir = "./";
            }
        }

        WindowPlatform platform(options.fullscreen);
        engine::StageServices services;
        services.platform = &platform;
        services.audio = audio.get();
        services.text = &text;
        services.resourceRoot = options.resources;
        services.writablePath = dataDir;
        auto stage = std::make_unique<engine::Stage>(services);
        engine::Stage::install(stage.get());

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
            std::fprintf(stderr,
                         "zorvane: no display available (%s); run with --headless for a window-free run\n",
                         SDL_GetError());
            exitCode = 1;
        }

        if (exitCode == 0) {
            const double freq = double(SDL_GetPerformanceFrequency());
            Uint64 last = SDL_GetPerformanceCounter();
            double acc = 0;
            bool running = true, background = false, hidden = false;
            bool mouseDown = false;
            FingerIds fingers;
            engine::DrawList list;

            auto toDesign = [&](float px, float py) { return platform.renderer()->toDesign(px, py); };
            auto goBackground = [&] {
                if (!background) {
                    background = true;
                    app.applicationDidEnterBackground();
                }
            };
            auto goForeground = [&] {
                if (background) {
                    background = false;
                    app.applicationWillEnterForeground();
                }
            };
            auto syncViewSize = [&] {
                if (engine::View* v = stage->getView()) v->setFrameSize(platform.portraitFrame());
            };
            // Before the first frame the letterbox is not known yet; render once to compute it.
            stage->draw(list);
            platform.renderer()->render(list, stage->getWinSize());
            list.clear();

            while (running && !stage->hasEnded()) {
                const Uint64 loopStart = SDL_GetPerformanceCounter();
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    switch (e.type) {
                        case SDL_QUIT: running = false; break;
                        case SDL_KEYDOWN:
                            if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                (e.key.keysym.mod & KMOD_ALT) && !e.key.repeat)
                                platform.toggleFullscreen();
                            break;
                        case SDL_MOUSEBUTTONDOWN:
                            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                            mouseDown = true;
                            stage->dispatchTouch(engine::TouchPhase::Began, 0,
                                                 toDesign(e.button.x * platform.pixelRatioX(),
                                                          e.button.y * platform.pixelRatioY()));
                            break;
                        case SDL_MOUSEMOTION:
                            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
                            stage->dispatchTouch(engine::TouchPhase::Moved, 0,
                                                 toDesign(e.motion.x * platform.pixelRatioX(),
                                                          e.motion.y * platform.pixelRatioY()));
                            break;
                        case SDL_MOUSEBUTTONUP:
                            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                                !mouseDown)
                                break;
                            mouseDown = false;
                            stage->dispatchTouch(engine::TouchPhase::Ended, 0,
                                                 toDesign(e.button.x * platform.pixelRatioX(),
                                                          e.button.y * platform.pixelRatioY()));
                            break;
                        case SDL_FINGERDOWN:
                        case SDL_FINGERMOTION:
                        case SDL_FINGERUP: {
                            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                            engine::Size out = platform.outputSize();
                            engine::Vec2 p = toDesign(e.tfinger.x * out.width, e.tfinger.y * out.height);
                            if (e.type == SDL_FINGERDOWN) {
                                stage->dispatchTouch(engine::TouchPhase::Began, fingers.acquire(e.tfinger.fingerId),
                                                     p);
                            } else {
                                int id = fingers.find(e.tfinger.fingerId);
                                if (id < 0) break;
                                if (e.type == SDL_FINGERMOTION) {
                                    stage->dispatchTouch(engine::TouchPhase::Moved, id, p);
                                } else {
                                    fingers.release(e.tfinger.fingerId);
                                    stage->dispatchTouch(engine::TouchPhase::Ended, id, p);
                                }
                            }
                            break;
                        }
                        case SDL_WINDOWEVENT:
                            switch (e.window.event) {
                                case SDL_WINDOWEVENT_MINIMIZED:
                                case SDL_WINDOWEVENT_HIDDEN:
                                    hidden = true;
                                    goBackground();
                                    break;
                                case SDL_WINDOWEVENT_FOCUS_LOST: goBackground(); break;
                                case SDL_WINDOWEVENT_RESTORED:
                                case SDL_WINDOWEVENT_SHOWN:
                                    hidden = false;
                                    goForeground();
                                    break;
                                case SDL_WINDOWEVENT_FOCUS_GAINED: goForeground(); break;
                                case SDL_WINDOWEVENT_SIZE_CHANGED:
                                case SDL_WINDOWEVENT_RESIZED: syncViewSize(); break;
                                default: break;
                            }
                            break;
                        default: break;
                    }
                }
                if (!running) break;

                Uint64 now = SDL_GetPerformanceCounter();
                acc += double(now - last) / freq;
                last = now;
                // After a long stall, catch up a few frames only rather than fast-forwarding.
                acc = std::min(acc, kMaxCatchUpFrames * kFrame);
                while (acc >= kFrame && !stage->hasEnded()) {
                    if (options.beforeFrame) options.beforeFrame(*stage);
                    stage->tick(kFrame);
                    acc -= kFrame;
                }
                if (stage->hasEnded()) break;

                if (!hidden) {
                    list.clear();
                    stage->draw(list);
                    platform.renderer()->render(list, stage->getWinSize());
                    SDL_RenderPresent(platform.sdlRenderer());
                }
                // A present that waited for the display took about a frame; one that came back early
                // (no vsync, a vsync that does not wait, a hidden window) is followed by a sleep, so the
                // loop never spins.
                const double spent = double(SDL_GetPerformanceCounter() - loopStart) / freq;
                if (kFrame - spent > 0.002) SDL_Delay(Uint32((kFrame - spent) * 1000.0 - 1.0));
            }
        }
        // The scene goes before the caches and devices it uses.
        stage.reset();
        engine::Stage::install(nullptr);
    }
    SDL_Quit();
    return exitCode;
}

}  // namespace platform::sdl
