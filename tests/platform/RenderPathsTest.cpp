// The window's two ways of drawing, on real frames of a battle: SDL's software renderer blitting
// (where GL would run on the CPU) and the accelerated GL renderer drawing triangles (where there is
// a GPU; here Mesa, through SDL's offscreen video driver and EGL, so no display is needed), in a
// child process of its own. Linear
// sampling and the blits' whole pixels part at sprite edges, so the two must agree within a
// tolerance that still tells two moments of the battle apart. Skipped where SDL has no GL renderer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/BattleTestSupport.h"
#include "engine/DrawList.h"
#include "engine/Renderer.h"
#include "engine/Viewport.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/RendererChoice.h"
#include "platform/sdl/SdlRenderer.h"

using namespace engine;
using platform::sdl::SdlRenderer;

namespace {

constexpr int kW = 540, kH = 960;

using Pixels = std::vector<uint8_t>;  // RGB rows

// Draws the list on the renderer as the window would, reading the picture back.
Pixels draw(SDL_Renderer* sdl, bool blits, Uint32 format, const DrawList& list, Size design) {
    SdlRenderer device(sdl, blits, format);
    Renderer renderer(device);
    renderer.setReleasesPixels(false);
    renderer.render(list, Viewport::fit(device.outputSize(), design));
    Pixels px(size_t(kW) * kH * 3);
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGB24, px.data(), kW * 3) != 0) px.clear();
    return px;
}

// The same on SDL's accelerated renderer over its offscreen video driver, in a child process: the
// GL driver keeps allocations to the end of the process (LeakSanitizer would count them) and
// threads of its own, and neither belongs in the test's process. Empty, with the reason, when
// there is no such renderer.
Pixels drawOnGl(const DrawList& list, Size design, std::string& why) {
    const std::string in = media_test::inChildProcess([&] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_Window* window = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0
                                 ? SDL_CreateWindow("gl", 0, 0, kW, kH, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL)
                                 : nullptr;
        SDL_Renderer* gl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        const Pixels px = gl ? draw(gl, false, SDL_PIXELFORMAT_UNKNOWN, list, design) : Pixels();
        return px.empty() ? "N" + std::string(SDL_GetError()) : "Y" + std::string(px.begin(), px.end());
    });
    if (in.empty() || in[0] != 'Y' || in.size() != 1 + size_t(kW) * kH * 3) {
        why = in.size() > 1 ? in.substr(1) : "the drawing process gave no picture";
        return {};
    }
    return Pixels(in.begin() + 1, in.end());
}

// Mean difference per channel (0-255) and the share of pixels more than a quarter apart.
struct Difference {
    double mean = 0, far = 0;
};
Difference compare(const Pixels& a, const Pixels& b) {
    Difference d;
    for (size_t i = 0; i < a.size(); i += 3) {
        int worst = 0;
        for (size_t k = 0; k < 3; ++k) {
            const int e = std::abs(int(a[i + k]) - int(b[i + k]));
            d.mean += e;
            worst = std::max(worst, e);
        }
        if (worst > 64) d.far += 1;
    }
    d.mean /= double(a.size());
    d.far /= double(a.size() / 3);
    return d;
}

TEST(RenderPathsTest, TheGlPathDrawsWhatTheBlitsDraw) {
    battletest::Battle<MainScene> b;
    // The first battle's pulsing hint is text scaled by fractions, which each path filters its own way.
    b.battle->dropDragHint();
    b.host.step(400);  // enemies, bullets, the plane's flame, the score
    const Size design = b.host.stage().getWinSize();
    DrawList now, later;
    b.host.stage().draw(now);
    b.host.step(20);
    b.host.stage().draw(later);

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sw, nullptr);
    const Pixels blitNow = draw(sw, true, surface->format->format, now, design);
    const Pixels blitLater = draw(sw, true, surface->format->format, later, design);
    const Pixels trianglesNow = draw(sw, false, SDL_PIXELFORMAT_UNKNOWN, now, design);
    SDL_DestroyRenderer(sw);
    SDL_FreeSurface(surface);
    ASSERT_FALSE(blitNow.empty());

    const Difference moved = compare(blitNow, blitLater);
    EXPECT_GT(moved.far, 0.002) << "the measure must tell a third of a second apart";
    const Difference soft = compare(blitNow, trianglesNow);
    // SDL's software triangles sample more coarsely than either: a looser bound.
    EXPECT_LT(soft.mean, 3.0) << "software triangles against blits";
    EXPECT_LT(soft.far, moved.far / 2) << "software triangles against blits";

    std::string why;
    const Pixels glNow = drawOnGl(now, design, why);
    if (glNow.empty()) GTEST_SKIP() << "no accelerated (GL) renderer: " << why;
    const Difference paths = compare(blitNow, glNow);
    // Measured: a mean of 0.14 and 0.004 % far apart; every blit a pixel off gives 0.64 and 0.18 %.
    EXPECT_LT(paths.mean, 0.35) << "GL against blits";
    EXPECT_LT(paths.far, moved.far / 100) << "GL against blits: " << paths.far << " of the pixels far apart";
}

// GL renderers that rasterise on the CPU send the window to the blits, a GPU keeps the accelerated
// renderer, and so does an accelerated renderer that is not GL; no accelerated renderer, or no
// answer, gives the blits. A forced path asks no probe; a probe that hangs is killed and the game
// opens on the blits.
TEST(RenderPathsTest, TheSoftwarePathIsChosenWhereGlRunsOnTheCpu) {
    using namespace platform::sdl;
    const std::pair<const char*, bool> names[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer (swrast)", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
    };
    for (const auto& [name, cpu] : names) EXPECT_EQ(isSoftwareRasteriser(name), cpu) << name;

    media_test::TempDir dir;
    const std::string ran = dir.file("probe-ran"), late = dir.file("probe-finished");
    auto touch = [](const std::string& path) { std::fclose(std::fopen(path.c_str(), "w")); };
    const Probe marks{[&] {
        touch(ran);
        return std::string("gl AMD Radeon RX 6600");
    }};
    EXPECT_TRUE(chooseRenderer(RendererPath::Software, marks).software);
    EXPECT_FALSE(chooseRenderer(RendererPath::Gpu, marks).software);
    EXPECT_FALSE(std::filesystem::exists(ran)) << "a forced path probed";

    const struct {
        std::string line;
        bool software;
        std::string reason;
    } answers[] = {
        {"gl llvmpipe (LLVM 15.0.6, 256 bits)", true, "'llvmpipe (LLVM 15.0.6, 256 bits)', a rasteriser on the CPU"},
        {"gl AMD Radeon RX 6600 (navi23)", false, "'AMD Radeon RX 6600 (navi23)'"},
        {"other direct3d11", false, "'direct3d11'"},
        {"none No available video device", true, "no accelerated renderer (No available video device)"},
        {"", true, "gave no answer"},
    };
    for (const auto& a : answers) {
        const RendererDecision d = chooseRenderer(RendererPath::Auto, Probe{[&] { return a.line; }});
        EXPECT_EQ(d.software, a.software) << a.line;
        EXPECT_NE(d.why.find(a.reason), std::string::npos) << d.why;
    }
    const RendererDecision hung = chooseRenderer(RendererPath::Auto, Probe{[&] {
                                                     sleep(20);
                                                     touch(late);
                                                     return std::string("gl AMD Radeon RX 6600");
                                                 },
                                                 100});
    EXPECT_TRUE(hung.software);
    EXPECT_NE(hung.why.find("gave no answer"), std::string::npos) << hung.why;
    EXPECT_FALSE(std::filesystem::exists(late)) << "the hanging probe was waited for, not killed";

    // The real probe, on SDL's offscreen driver: an answer or a reason.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string why;
    const std::string gl = probeAcceleratedRenderer(why);
    EXPECT_TRUE(!gl.empty() || !why.empty()) << "an answer or a reason";
}

}  // namespace
