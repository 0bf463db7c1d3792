// The browser's GL ES 2 device, run natively: Mesa's EGL surfaceless platform gives a software GL
// context with no display, the device draws real frames of the game into a framebuffer there, and
// each picture must match the one SDL's software renderer (the headless driver's) draws of the same
// frame. The two rasterise and filter differently at the edges (GL samples textures linearly, SDL's
// software renderer takes the nearest texel), so a small difference is allowed. Skipped, with the
// reason, where EGL has no surfaceless platform.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "engine/Renderer.h"
#include "engine/Stage.h"
#include "engine/Viewport.h"
#include "platform/gles2/Gles2Device.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdl/SdlRenderer.h"
#include "play/SceneProbe.h"
#include "support/GameTestSupport.h"

namespace {

using Pixels = std::vector<uint8_t>;  // RGBA rows from the top

// A GL ES 2 context on no surface, drawing into a w x h framebuffer of its own.
class SurfacelessGl {
public:
    // Empty when the context is there; else why it is not.
    std::string open(int w, int h) {
        // Software GL: the same pictures on every machine, GPU or not.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless"))
            return "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return "EGL has no eglGetPlatformDisplayEXT";
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            return "the surfaceless EGL display does not initialise";
        }
        const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display_, configAttrs, &config, 1, &n) || n < 1)
            return "no GL ES 2 configuration";
        const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttrs);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return "no current GL ES 2 context without a surface";
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return "the framebuffer is incomplete";
        width_ = w;
        height_ = h;
        return {};
    }
    ~SurfacelessGl() {
        if (context_ != EGL_NO_CONTEXT) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &target_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        // The display is left initialised: eglTerminate unloads Mesa's driver, whose few start-up
        // allocations LeakSanitizer then reports as leaks from an unknown module.
    }
    Pixels read() const {
        Pixels p(size_t(width_) * size_t(height_) * 4);
        glFinish();
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        // GL counts rows from the bottom.
        Pixels top(p.size());
        const size_t row = size_t(width_) * 4;
        for (int y = 0; y < height_; ++y) std::memcpy(&top[size_t(y) * row], &p[size_t(height_ - 1 - y) * row], row);
        return top;
    }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint fbo_ = 0, target_ = 0;
    int width_ = 0, height_ = 0;
};

// SDL's software renderer on a surface of its own, as the headless driver draws.
class SoftwareCanvas {
public:
    SoftwareCanvas(int w, int h)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)),
          sw_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr) {
        if (sw_) device_ = std::make_unique<platform::sdl::SdlRenderer>(sw_);
    }
    ~SoftwareCanvas() {
        device_.reset();
        if (sw_) SDL_DestroyRenderer(sw_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    engine::RenderDevice* device() { return device_.get(); }
    Pixels read() const {
        Pixels p(size_t(surface_->w) * size_t(surface_->h) * 4);
        SDL_RenderReadPixels(sw_, nullptr, SDL_PIXELFORMAT_RGBA32, p.data(), surface_->w * 4);
        return p;
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* sw_;
    std::unique_ptr<platform::sdl::SdlRenderer> device_;
};

// The mean difference per colour channel (0-255) and the share of pixels more than a quarter off
// in some channel.
struct Difference {
    double mean = 0, far = 0;
};

Difference compare(const Pixels& a, const Pixels& b) {
    double sum = 0;
    size_t far = 0;
    const size_t n = a.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 64) ++far;
    }
    return {sum / double(n * 3), double(far) / double(n)};
}

TEST(Gles2Device, DrawsTheGamesFramesAsTheSoftwareRendererDoes) {
    const int w = int(engine::kDesignWidth), h = int(engine::kDesignHeight);
    SurfacelessGl gl;
    if (std::string why = gl.open(w, h); !why.empty()) GTEST_SKIP() << "no software GL to test on: " << why;
    std::string error;
    std::unique_ptr<platform::gles2::Gles2Device> device = platform::gles2::Gles2Device::create(error);
    ASSERT_TRUE(device) << error;

    gametest::resetGameData(false, false);
    platform::headless::HeadlessConfig config;
    config.resources = ZORVANE_RESOURCES;
    platform::headless::HeadlessHost host(config);
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    SoftwareCanvas software(w, h);
    ASSERT_TRUE(software.device()) << SDL_GetError();
    engine::Renderer glRenderer(*device), softwareRenderer(*software.device());

    engine::Stage& stage = host.stage();
    const struct {
        const char* name;
        std::function<void()> reach;
    } frames[] = {
        {"the main menu",
         [&] {
             for (int i = 0; i < 900 && SceneProbe::sceneName(stage) != "WelcomeLayer"; ++i) host.step();
             host.step(30);
         }},
        {"a classic battle",
         [&] {
             stage.replaceScene(MainScene::scene());
             host.step(240);
         }},
        {"a timed battle",
         [&] {
             stage.replaceScene(GameSpeed::scene());
             host.step(400);
         }},
        // Dimmed by a translucent solid colour, with tinted text over it.
        {"the timed battle paused",
         [&] {
             SceneProbe::battle(stage)->controlLayer->menuPauseCallback(nullptr);
             host.step();
         }},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        f.reach();
        const engine::Viewport viewport = engine::Viewport::fit(engine::Size(float(w), float(h)), stage.getWinSize());
        host.runner().draw(glRenderer, viewport);
        host.runner().draw(softwareRenderer, viewport);
        const Pixels drawn = gl.read(), reference = software.read();
        const Difference d = compare(drawn, reference);
        std::printf("%s: mean difference %.3f of 255, %.4f of the pixels far off\n", f.name, d.mean, d.far);
        EXPECT_TRUE(d.mean < 4 && d.far < 0.035) << "mean " << d.mean << ", far " << d.far;
        // No blank picture passes for the frame: it differs from a black one far more than the
        // two devices' pictures differ from each other.
        const Difference blank = compare(drawn, Pixels(drawn.size(), 0));
        EXPECT_GT(blank.mean, 5 * d.mean);
    }
}

}  // namespace
