// Battles as replays: a battle replayed from its seed and recorded touches gives the same state in
// every frame, whether fingers or keys played it (the file form's own tests: ReplayFormatTest).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "battlefield/GameData.h"
#include "cli/Driver.h"
#include "engine/Random.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "play/KeyControls.h"
#include "play/SceneProbe.h"
#include "play/Snapshot.h"

namespace {

// --- record, then replay ---------------------------------------------------------------------

// The battle part of the driver's snapshot (and whether the stage is paused), one per battle frame.
using Frames = std::map<uint32_t, std::string>;

std::string battleState(const std::string& snapshot) {
    const size_t at = snapshot.find("\"battle\":");
    if (at == std::string::npos) return {};
    int depth = 0;
    for (size_t i = snapshot.find('{', at); i < snapshot.size(); ++i) {
        if (snapshot[i] == '{') ++depth;
        if (snapshot[i] == '}' && --depth == 0) {
            const size_t paused = snapshot.find("\"paused\":");
            return snapshot.substr(at, i + 1 - at) + snapshot.substr(paused, 13);
        }
    }
    return {};
}

class Game {
public:
    Game() {
        Driver::resetGameState();
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        host = std::make_unique<platform::headless::HeadlessHost>(c);
        ok = host->launch(app);
        snapshot = std::make_unique<Snapshot>(host->stage(), host->audio());
        for (int i = 0; i < 800 && ok && !SceneProbe::isOnScreen(host->stage(), "WelcomeLayer"); ++i) host->step();
    }
    ~Game() {
        snapshot.reset();
        host.reset();
    }
    engine::Stage& stage() { return host->stage(); }
    BattleLayer* battle() { return SceneProbe::battle(stage()); }
    // Runs frames until `done` or the limit, keeping the battle's state at each battle frame.
    Frames run(const std::function<bool()>& done, const std::function<void(uint32_t)>& beforeFrame = {}) {
        Frames frames;
        for (int i = 0; i < 30000 && !done(); ++i) {
            BattleLayer* b = battle();
            if (beforeFrame && b) beforeFrame(b->battleFrame());
            host->step();
            b = battle();
            if (b && b->battleFrame() > 0) frames[b->battleFrame()] = battleState(snapshot->capture("f"));
        }
        return frames;
    }

    GameApp app;
    std::unique_ptr<platform::headless::HeadlessHost> host;
    std::unique_ptr<Snapshot> snapshot;
    bool ok = false;
};

struct Played {
    Replay replay;
    Frames frames;
};

enum class Hands { TwoFingers, Keys };

Played play(int mode, Hands hands) {
    Game g;
    EXPECT_TRUE(g.ok);
    KeyControls keys;
    if (hands == Hands::Keys) keys.attach(g.host->runner());
    engine::gameRandom().seed(mode == 0 ? 41 : 42);
    GameData::Inst()->gameMode = mode;
    g.stage().replaceScene(mode == 0 ? MainScene::scene() : GameSpeed::scene());
    auto& runner = g.host->runner();
    auto touch = [&](engine::TouchPhase p, int id, engine::Vec2 at) {
        runner.post(engine::HostEvent::touch(p, id, at));
    };
    auto key = [&](engine::Control c, bool down) { runner.post(engine::HostEvent::press(c, down)); };
    Played out;
    out.frames =
        g.run([&] { return SceneProbe::results(g.stage()) != nullptr; },
              [&](uint32_t f) {
                  BattleLayer* b = g.battle();
                  const engine::Node* plane = b->planeLayer->getChildByTag(1);
                  const engine::Vec2 p = plane ? plane->getPosition() : engine::Vec2();
                  if (hands == Hands::TwoFingers) {
                      // Finger 0 holds the plane and weaves (fractional places, off the grid on purpose);
                      // finger 1 taps the pause button twice and the empty sky in between.
                      if (f == 70) touch(engine::TouchPhase::Began, 0, p);
                      if (f > 70 && f < 400)
                          touch(engine::TouchPhase::Moved, 0, {p.x + ((f / 30) % 2 ? 7.3f : -7.3f), p.y + 0.37f});
                      if (f == 400) touch(engine::TouchPhase::Ended, 0, p);
                      SceneProbe::Button pause;
                      if ((f == 150 || f == 190) && SceneProbe::findButton(g.stage(), "normalpause.png", pause)) {
                          touch(engine::TouchPhase::Began, 1, pause.centre());
                          touch(engine::TouchPhase::Ended, 1, pause.centre());
                      }
                      if (f == 250) touch(engine::TouchPhase::Began, 1, {60, 600});
                      if (f == 252) touch(engine::TouchPhase::Ended, 1, {60, 600});
                  } else {
                      if (f == 60) key(engine::Control::Left, true);
                      if (f == 100) key(engine::Control::Left, false);
                      if (f == 120) key(engine::Control::Right, true);
                      if (f == 180) key(engine::Control::Right, false);
                      if (f == 200) key(engine::Control::Pause, true);
                      if (f == 201) key(engine::Control::Pause, false);
                      if (f == 230) key(engine::Control::Pause, true);
                      if (f == 231) key(engine::Control::Pause, false);
                      if (f == 300) key(engine::Control::Confirm, true);
                      if (f == 301) key(engine::Control::Confirm, false);
                  }
              });
    EXPECT_TRUE(BattleLayer::hasLastBattle());
    out.replay = BattleLayer::lastBattle();
    return out;
}

Frames watch(const Replay& replay, int* result) {
    Game g;
    EXPECT_TRUE(g.ok);
    bool ended = false;
    // The process generator stands elsewhere: the replay must not depend on it.
    engine::gameRandom().seed(999);
    g.stage().replaceScene(WatchLayer::scene(
        replay,
        [&](int r) {
            ended = true;
            *result = r;
        },
        false));
    return g.run([&] { return ended; });
}

class RecordThenReplay : public ::testing::TestWithParam<std::tuple<int, Hands>> {};

TEST_P(RecordThenReplay, GivesTheSameBattleFrameByFrame) {
    const auto [mode, hands] = GetParam();
    Played played = play(mode, hands);
    ASSERT_GT(played.frames.size(), 400u);
    ASSERT_FALSE(played.replay.touches.empty());
    EXPECT_EQ(played.replay.mode, mode);
    ReplayRead file = decodeReplay(encodeReplay(played.replay));
    ASSERT_TRUE(file.ok()) << file.error;

    int result = -2;
    Frames replayed = watch(file.replay, &result);
    EXPECT_EQ(result, played.replay.result);
    ASSERT_EQ(replayed.size(), played.frames.size());
    for (const auto& [frame, state] : played.frames) {
        auto it = replayed.find(frame);
        ASSERT_NE(it, replayed.end()) << "frame " << frame;
        ASSERT_EQ(it->second, state) << "frame " << frame;
    }
    // The replay watched (on a game started afresh) recorded nothing.
    EXPECT_FALSE(BattleLayer::hasLastBattle());
}

INSTANTIATE_TEST_SUITE_P(Battles, RecordThenReplay,
                         ::testing::Values(std::make_tuple(0, Hands::TwoFingers), std::make_tuple(1, Hands::TwoFingers),
                                           std::make_tuple(0, Hands::Keys), std::make_tuple(1, Hands::Keys)));

}  // namespace
