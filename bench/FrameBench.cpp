// The window's frame on the blit path, as the window draws it (SDL's software renderer into a
// surface of the window's pixel format, RGB888 on X, the renderer as the window sets it up): the
// battle's draw list at frame 1200 at 540 x 960 and at 1080 x 1920 (a window twice the design size,
// fullscreen on a 1080p screen held upright), and the one against the other in one run.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "battle/MainScene.h"
#include "cli/Driver.h"
#include "engine/DrawList.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Stage.h"
#include "engine/Viewport.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdl/SdlRenderer.h"
#include "play/Autopilot.h"

#include "BenchSummary.h"

namespace {

using Clock = std::chrono::steady_clock;

// The battle's draw list at frame 1200, seed 1, the autopilot steering, laid out for an output
// `scale` times the design size (text is rasterised at the output's scale).
struct BattleList {
    platform::headless::HeadlessHost host;
    engine::DrawList list;
    explicit BattleList(int scale)
        : host({ZORVANE_RESOURCES, "", 540 * scale, 960 * scale, engine::Log::Echo::None, true}) {
        Driver::resetGameState();
        engine::gameRandom().seed(1);
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        host.stage().runWithScene(MainScene::scene());
        Autopilot pilot;
        for (int i = 0; i < 1200; ++i) {
            pilot.beforeFrame(host.runner());
            host.step(1);
        }
        host.stage().draw(list);
    }
};

// A window's output at `scale` times the design size, drawn by blits.
struct WindowFrame {
    SDL_Surface* surface;
    SDL_Renderer* sw;
    std::unique_ptr<platform::sdl::SdlRenderer> device;
    std::unique_ptr<engine::Renderer> renderer;
    engine::Viewport viewport;
    explicit WindowFrame(int scale)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, 540 * scale, 960 * scale, 32, SDL_PIXELFORMAT_RGB888)),
          sw(SDL_CreateSoftwareRenderer(surface)),
          device(std::make_unique<platform::sdl::SdlRenderer>(sw, true, surface->format->format, surface)),
          renderer(std::make_unique<engine::Renderer>(*device)),
          viewport(engine::Viewport::fit(device->outputSize(), engine::Size(540, 960))) {}
    ~WindowFrame() {
        renderer.reset();
        device.reset();
        SDL_DestroyRenderer(sw);
        SDL_FreeSurface(surface);
    }
    double draw(const engine::DrawList& list) {
        const auto t0 = Clock::now();
        renderer->render(list, viewport);
        SDL_RenderFlush(sw);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

BattleList& battle(int scale) {
    static BattleList one(1), two(2);
    return scale == 1 ? one : two;
}

void BM_WindowFrame(benchmark::State& state) {
    const int scale = int(state.range(0));
    BattleList& b = battle(scale);
    WindowFrame frame(scale);
    frame.draw(b.list);  // the uploads
    for (auto _ : state) state.SetIterationTime(frame.draw(b.list));
    state.SetLabel("ms per frame on the blit path, " + std::to_string(540 * scale) + " x " +
                   std::to_string(960 * scale) + " (RGB888), the battle at frame 1200 (" +
                   std::to_string(b.list.size()) + " quads)");
}
BENCHMARK(BM_WindowFrame)->Arg(1)->Arg(2)->ArgName("scale")->UseManualTime()->Unit(benchmark::kMillisecond);

// Both sizes in turn, frame by frame, so that the machine's load weighs on both alike.
void BM_WindowFrameRatio(benchmark::State& state) {
    const engine::DrawList &small = battle(1).list, &large = battle(2).list;
    WindowFrame one(1), two(2);
    one.draw(small);
    two.draw(large);
    double spentOne = 0, spentTwo = 0;
    for (auto _ : state) {
        spentOne += one.draw(small);
        const double t = two.draw(large);
        spentTwo += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = spentOne > 0 ? spentTwo / spentOne : 0;
    state.SetLabel("the 1080 x 1920 frame over the 540 x 960 frame, drawn in turn (" +
                   std::to_string(spentOne * 1e3 / double(state.iterations())) + " ms and " +
                   std::to_string(spentTwo * 1e3 / double(state.iterations())) + " ms); goal <= 2.5");
}
BENCHMARK(BM_WindowFrameRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
