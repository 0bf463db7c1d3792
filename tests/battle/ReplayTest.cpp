// Battles as replays: a battle replayed from its seed and recorded touches gives the same state in
// every frame, whether fingers or keys played it (the file form's own tests: ReplayFormatTest).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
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
#include "store/BattleStore.h"
#include "play/KeyControls.h"
#include "play/SceneProbe.h"
#include "play/Snapshot.h"
#include "support/MenuGame.h"

namespace {

// --- record, then replay ---------------------------------------------------------------------

// The battle part of the driver's snapshot (and whether the stage is paused), one per battle frame.
using Frames = std::map<uint32_t, std::string>;

// Cuts out the object after "battle" by counting braces until the depth is back at zero, then adds
// the paused flag, which stands outside it. Gives an empty string when the snapshot has no battle.
std::string battleState(const std::string& snapshot) {
    const size_t at = snapshot.find("\"battle\":");
    if (at == std::string::npos) return {};
    int depth = 0;
    for (size_t i = snapshot.find('{', at); i < snapshot.size(); ++i) {
        if (snapshot[i] == '{') ++depth;
        if (snapshot[i] == '}' && --depth == 0) {
            const size_t paused = snapshot.find("\"paused\":");
            // 13 characters are the nine of the key with its colon and four of the value: "true"
            // or "fals", enough to tell the two apart.
            return snapshot.substr(at, i + 1 - at) + snapshot.substr(paused, 13);
        }
    }
    return {};
}

class Game : public gametest::MenuGame {
public:
    Game() { snapshot = std::make_unique<Snapshot>(host->stage(), host->audio()); }
    ~Game() {
        snapshot.reset();
        host.reset();
    }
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

    std::unique_ptr<Snapshot> snapshot;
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
    g.stage().replaceScene(BattleSession::play(mode)->scene());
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
    EXPECT_TRUE(g.battle() && g.battle()->session().ended());
    if (g.battle()) out.replay = g.battle()->session().replay();
    return out;
}

Frames watch(const Replay& replay, int* result, uint32_t* partedAt = nullptr) {
    Game g;
    EXPECT_TRUE(g.ok);
    bool ended = false;
    // The process generator stands elsewhere: the replay must not depend on it.
    engine::gameRandom().seed(999);
    auto scene = WatchLayer::scene(
        replay,
        [&](int r) {
            ended = true;
            *result = r;
        },
        false);
    engine::Ref<BattleSession> session(&WatchLayer::of(scene)->battle()->session());
    g.stage().replaceScene(scene);
    Frames frames = g.run([&] { return ended; });
    if (partedAt) *partedAt = session->partedAt();
    // The replay watched (on a game started afresh) kept nothing.
    EXPECT_TRUE(BattleStore::best(replay.mode).empty());
    return frames;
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
}

// The battle's state is checked every two seconds; a replay whose touches were altered says at which
// check it parted from its battle, the first one after the change, and an unaltered one never parts.
TEST(ReplayChecks, AReplayOfAlteredTouchesSaysTheFirstFrameItParted) {
    Played played = play(0, Hands::TwoFingers);
    const std::vector<ReplayCheck>& checks = played.replay.checks;
    ASSERT_GT(checks.size(), 3u);
    for (const ReplayCheck& c : checks) EXPECT_EQ(c.frame % BattleSession::kCheckEvery, 0u) << c.frame;
    // Read back from its file, as every replay is watched.
    ReplayRead file = decodeReplay(encodeReplay(played.replay));
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.replay.checks, checks);

    int result = -2;
    uint32_t parted = 1;
    watch(file.replay, &result, &parted);
    EXPECT_EQ(parted, 0u);
    EXPECT_EQ(result, played.replay.result);

    // From frame 90 on, the steering finger is 12 points further right: the plane is, too.
    Replay altered = file.replay;
    for (ReplayTouch& t : altered.touches)
        if (t.finger == 0 && t.frame >= 90) t.at.x += 12;
    watch(altered, &result, &parted);
    EXPECT_EQ(parted, 120u);
}

INSTANTIATE_TEST_SUITE_P(Battles, RecordThenReplay,
                         ::testing::Values(std::make_tuple(0, Hands::TwoFingers), std::make_tuple(1, Hands::TwoFingers),
                                           std::make_tuple(0, Hands::Keys), std::make_tuple(1, Hands::Keys)));

}  // namespace
