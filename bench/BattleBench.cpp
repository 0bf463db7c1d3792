// The in-process figures: one frame of a busy battle, its draw list, the cost of one frame with a
// crowd of N enemies and N bullets, the autopilot's simulated frames per second, and a headless PNG
// frame. Each says in its label how it was measured; the summary at the end prints one figure a
// line: the time per iteration, the counter "figure" where there is one, or "ratio" as x1.23.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "cli/Driver.h"
#include "cli/Options.h"
#include "engine/Action.h"
#include "engine/DrawList.h"
#include "engine/Layer.h"
#include "engine/Random.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "play/Autopilot.h"
#include "play/SceneProbe.h"

#include "BenchSummary.h"

namespace {

using Clock = std::chrono::steady_clock;

// A classic battle on its own (no menu before it), seeded, with the autopilot steering the plane so
// that it lives and the field fills up as in play.
struct Battle {
    platform::headless::HeadlessHost host{{ZORVANE_RESOURCES, "", 540, 960, engine::Log::Echo::None, false}};
    Autopilot pilot;
    explicit Battle(unsigned seed = 1) {
        Driver::resetGameState();
        engine::gameRandom().seed(seed);
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        host.stage().runWithScene(MainScene::scene());
    }
    void frame() {
        pilot.beforeFrame(host.runner());
        host.step(1);
    }
    BattleLayer* battle() { return SceneProbe::battle(host.stage()); }
    std::string census() {
        BattleLayer* b = battle();
        if (!b) return "no battle";
        char text[160];
        std::snprintf(text, sizeof text, "%zu enemies, %zu bullets, plane %s",
                      b->enemyLayer->enemies1.size() + b->enemyLayer->enemies2.size() + b->enemyLayer->enemies3.size(),
                      b->bulletLayer->bullets.size() + b->mutiBulletsLayer->bullets.size(),
                      b->planeLayer->isAlive ? "alive" : "destroyed");
        return text;
    }
};

constexpr int kBusyFrom = 1200, kBusyFrames = 300;

// The stage's tick alone (actions, per-frame hit rules, timers), timed frame by frame; the
// autopilot's look at the screen before each frame is not counted.
void BM_BusyBattleUpdate(benchmark::State& state) {
    std::string census;
    for (auto _ : state) {
        Battle b;
        for (int i = 0; i < kBusyFrom; ++i) b.frame();
        census = b.census();
        double spent = 0;
        for (int i = 0; i < kBusyFrames; ++i) {
            b.pilot.beforeFrame(b.host.runner());
            const auto t0 = Clock::now();
            b.host.step(1);
            spent += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        state.SetIterationTime(spent / kBusyFrames);
    }
    state.SetLabel("us per tick; classic battle, seed 1, autopilot steering, frames 1200-1500 (at 1200: " + census +
                   ")");
}
BENCHMARK(BM_BusyBattleUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_BusyBattleDrawList(benchmark::State& state) {
    Battle b;
    for (int i = 0; i < kBusyFrom; ++i) b.frame();
    engine::DrawList list;
    for (auto _ : state) {
        list.clear();
        b.host.stage().draw(list);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetLabel("us per draw list; the battle at frame 1200 (" + b.census() + "), " + std::to_string(list.size()) +
                   " quads");
}
BENCHMARK(BM_BusyBattleDrawList)->Unit(benchmark::kMicrosecond);

// N small enemies (every tenth a big one) and N single shots, all flying, spread evenly with a
// fixed seed: "mixed" puts both over the upper half of the window, so bullets meet enemies;
// "apart" puts the bullets in a band below the enemies, so every bullet is tested against every
// enemy and meets none. The plane lives below them all. One tick, the first after they were placed:
// every move advances and every bullet is tested.
void BM_CrowdUpdate(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool apart = state.range(1) != 0;
    platform::headless::HeadlessHost host{{ZORVANE_RESOURCES, "", 540, 960, engine::Log::Echo::None, false}};
    Driver::resetGameState();
    host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
    size_t enemiesLeft = 0, bulletsLeft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::gameRandom().seed(1);
        host.stage().replaceScene(MainScene::scene());
        host.step(1);
        BattleLayer* b = SceneProbe::battle(host.stage());
        const engine::Size win = host.stage().getWinSize();
        std::mt19937 spread(7);
        std::uniform_real_distribution<float> xs(30, win.width - 30), ys(420, win.height - 30);
        std::uniform_real_distribution<float> bulletYs(apart ? 100 : 420, apart ? 220 : win.height - 30);
        for (int i = 0; i < n; ++i) {
            if (i % 10 == 9)
                b->enemyLayer->addEnemy3(1.0f);
            else
                b->enemyLayer->addEnemy1(1.0f);
        }
        for (auto* list : {&b->enemyLayer->enemies1, &b->enemyLayer->enemies3})
            for (const auto& e : *list) e->setPosition(xs(spread), ys(spread));
        BulletLayer* shots = b->bulletLayer;
        for (int i = 0; i < n; ++i) {
            engine::Ref<engine::Sprite> bullet = engine::Sprite::createWithSpriteFrameName("zidan1.png");
            shots->bulletBatch->addChild(bullet);
            const engine::Vec2 at(xs(spread), bulletYs(spread));
            bullet->setPosition(at);
            const double duration = (win.height + 20 - at.y) / 2500.0;
            bullet->runAction(engine::Sequence::create(
                {engine::MoveTo::create(duration, {at.x, win.height + 20}),
                 engine::Call::create(static_cast<BulletStream*>(shots), &BulletStream::bulletMoveFinished)}));
            shots->bullets.pushBack(bullet);
        }
        state.ResumeTiming();
        host.step(1);
        state.PauseTiming();
        enemiesLeft = b->enemyLayer->enemies1.size() + b->enemyLayer->enemies3.size();
        bulletsLeft = shots->bullets.size();
        state.ResumeTiming();
    }
    state.SetLabel("ms per tick with " + std::to_string(n) + " enemies and " + std::to_string(n) + " bullets, " +
                   (apart ? "apart" : "mixed") + " (after it: " + std::to_string(enemiesLeft) + " enemies, " +
                   std::to_string(bulletsLeft) + " bullets)");
}
BENCHMARK(BM_CrowdUpdate)
    ->ArgsProduct({{10, 100, 1000, 10000}, {0, 1}})
    ->ArgNames({"n", "apart"})
    ->Unit(benchmark::kMillisecond);

// The whole game as the driver runs it with --autoplay (menu, both battles in turn, results), no
// snapshots, from launch.
void BM_AutopilotFrames(benchmark::State& state) {
    constexpr int kFrames = 60000;
    for (auto _ : state) {
        Options o;
        o.headless = true;
        o.autoplay = true;
        o.seedGiven = true;
        o.seed = 1;
        o.frames = kFrames;
        o.resources = ZORVANE_RESOURCES;
        Driver d(o);
        d.run(std::cerr);
    }
    state.counters["figure"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("simulated frames per second; zorvane --headless --autoplay --seed 1 --frames 60000, in process");
}
BENCHMARK(BM_AutopilotFrames)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_HeadlessPngFrame(benchmark::State& state) {
    Battle b;
    for (int i = 0; i < kBusyFrom; ++i) b.frame();
    const std::string path = "/tmp/zorvane-bench-frame-" + std::to_string(::getpid()) + ".png";
    for (auto _ : state) benchmark::DoNotOptimize(b.host.screenshot(path));
    std::remove(path.c_str());
    state.SetLabel("ms per PNG of the battle at frame 1200 (540 x 960), render and encode");
}
BENCHMARK(BM_HeadlessPngFrame)->Unit(benchmark::kMillisecond);

}  // namespace
