// Cost of one frame of a classic battle: the tick (actions, per-frame hit rules, timers) and the
// draw list, on a battlefield that has filled up with enemies and bullets.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/GameData.h"
#include "battle/MainScene.h"
#include "engine/DrawList.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"

namespace {

struct Battle {
    platform::headless::HeadlessHost host{{ZORVANE_RESOURCES, "", 540, 960, engine::Log::Echo::None, false}};
    Battle() {
        std::srand(1);
        GameData::Inst()->effectOn = false;
        GameData::Inst()->gameMode = 0;
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        host.stage().runWithScene(MainScene::scene());
    }
};

// The first ten seconds of a battle from its creation, reported per frame.
void BM_BattleFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Battle b;
            state.ResumeTiming();
            b.host.step(600);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["frame"] = benchmark::Counter(600.0 * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BattleFrames)->Unit(benchmark::kMillisecond);

void BM_BattleDrawList(benchmark::State& state) {
    Battle b;
    b.host.step(300);
    engine::DrawList list;
    for (auto _ : state) {
        list.clear();
        b.host.stage().draw(list);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_BattleDrawList);

}  // namespace
