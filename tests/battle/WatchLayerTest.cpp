// Watching a replay over the menu and leaving it part-way: BACK during a replayed pause comes back
// to a menu that runs, with no sound left looping; the end is heard once; the mode the menu had comes
// back; a replay that does not end as recorded still ends; the watcher's taps never reach the
// replayed battle; every speed is reachable.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
#include "battle/WatchLayer.h"
#include "battlefield/GameData.h"
#include "cli/Driver.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "play/SceneProbe.h"
#include "support/MenuGame.h"

namespace {

constexpr uint32_t kPauseAt = 30, kResumeAt = 60;

// The game launched to its menu on a headless host of its own.
struct Game : gametest::MenuGame {
    WatchLayer* watcher() { return WatchLayer::of(stage().getRunningScene()); }
    void tap(engine::Vec2 at, int id = 5) {
        host->runner().post(engine::HostEvent::touch(engine::TouchPhase::Began, id, at));
        host->runner().post(engine::HostEvent::touch(engine::TouchPhase::Ended, id, at));
    }
    // Taps the battle's pause button, which shows the resume face while paused (the replayed
    // battle's, when a replay is on screen).
    void tapPause() {
        SceneProbe::Button pause;
        ASSERT_TRUE(SceneProbe::findButton(stage(), "presspause.png", pause) ||
                    SceneProbe::findButton(stage(), "normalpause.png", pause));
        tap(pause.centre());
    }
};

// A classic battle from the menu's way in, paused by its button at kPauseAt and resumed at
// kResumeAt, played to its results.
Replay record() {
    Game g;
    EXPECT_TRUE(g.ok);
    engine::gameRandom().seed(41);
    GameData::Inst()->gameMode = 0;
    g.stage().replaceScene(BattleSession::play(0)->scene());
    for (int i = 0; i < 20000 && !SceneProbe::results(g.stage()); ++i) {
        if (BattleLayer* b = g.battle(); b && (b->battleFrame() == kPauseAt || b->battleFrame() == kResumeAt))
            g.tapPause();
        g.host->step();
    }
    EXPECT_TRUE(g.battle() && g.battle()->session().ended());
    return g.battle() ? g.battle()->session().replay() : Replay();
}

const Replay& recorded() {
    static const Replay r = record();
    return r;
}

struct Watched {
    int ends = 0;
    int result = -2;
};

// Starts `replay` over the menu; frames then run until `until` or the limit.
void watch(Game& g, const Replay& replay, Watched& w) {
    ASSERT_TRUE(WatchLayer::watchOver(replay, [&w](int r) {
        ++w.ends;
        w.result = r;
    }));
    g.host->step();
    ASSERT_NE(g.watcher(), nullptr);
}

void runUntil(Game& g, const std::function<bool()>& until, int limit = 20000) {
    for (int i = 0; i < limit && !until(); ++i) g.host->step();
}

TEST(LeavingAReplay, BackDuringAReplayedPauseComesBackToARunningMenuWithNoSoundLooping) {
    const Replay& replay = recorded();
    ASSERT_GT(replay.endFrame, kResumeAt);
    Game g;
    GameData::Inst()->effectOn = true;
    Watched w;
    watch(g, replay, w);
    runUntil(g, [&] { return g.battle() && g.battle()->battleFrame() > kPauseAt + 10; });
    ASSERT_TRUE(g.stage().isPaused()) << "the replay pauses where its battle was paused";
    g.watcher()->back(nullptr);
    g.host->step(3);
    EXPECT_EQ(w.ends, 1);
    EXPECT_EQ(w.result, WatchLayer::kNoResult);
    EXPECT_TRUE(SceneProbe::isOnScreen(g.stage(), "WelcomeLayer"));
    EXPECT_EQ(g.watcher(), nullptr);
    EXPECT_FALSE(g.stage().isPaused());
    EXPECT_EQ(g.stage().getTicksPerFrame(), 1);
    EXPECT_TRUE(g.host->audio().loopingEffects().empty());
    // The menu runs: its buttons take taps (BEST BATTLES opens its list).
    SceneProbe::Button best;
    ASSERT_TRUE(SceneProbe::findButton(g.stage(), "btnbest1.png", best));
    g.tap(best.centre());
    runUntil(g, [&] { return SceneProbe::isOnScreen(g.stage(), "BattleHistoryLayer"); }, 200);
    EXPECT_TRUE(SceneProbe::isOnScreen(g.stage(), "BattleHistoryLayer"));
    // The end was heard once, whatever runs after.
    g.host->step(600);
    EXPECT_EQ(w.ends, 1);
}

// Watched from the timed battles' side of the menu, a classic replay plays in its own mode, ends
// with its result once, and leaves the menu's mode as it was.
TEST(LeavingAReplay, AReplayOfTheOtherModeEndsOnceAndRestoresTheMode) {
    const Replay& replay = recorded();
    Game g;
    GameData::Inst()->gameMode = 1;
    Watched w;
    watch(g, replay, w);
    EXPECT_EQ(GameData::Inst()->gameMode, 0);
    runUntil(g, [&] { return w.ends > 0; });
    g.host->step(600);
    EXPECT_EQ(w.ends, 1);
    EXPECT_EQ(w.result, replay.result);
    EXPECT_EQ(GameData::Inst()->gameMode, 1);
    EXPECT_TRUE(SceneProbe::isOnScreen(g.stage(), "WelcomeLayer"));
}

// A replay that does not end as recorded still ends: one whose resume never comes stays paused,
// and comes back after its overrun; one whose end was recorded too early ends with its battle.
TEST(LeavingAReplay, AReplayThatDoesNotEndAsRecordedStillEnds) {
    Replay neverResumed = recorded();
    std::vector<ReplayTouch> kept;
    for (const ReplayTouch& t : neverResumed.touches)
        if (t.frame < kResumeAt) kept.push_back(t);
    neverResumed.touches = kept;
    Replay endsEarly = recorded();
    endsEarly.endFrame = 5;
    for (const Replay* r : {&neverResumed, &endsEarly}) {
        SCOPED_TRACE(r == &neverResumed ? "never resumed" : "recorded end too early");
        Game g;
        Watched w;
        watch(g, *r, w);
        runUntil(g, [&] { return w.ends > 0; }, int(recorded().endFrame + WatchLayer::kOverrunFrames + 200));
        g.host->step(3);
        EXPECT_EQ(w.ends, 1);
        EXPECT_EQ(w.result, r == &neverResumed ? WatchLayer::kNoResult : recorded().result);
        EXPECT_TRUE(SceneProbe::isOnScreen(g.stage(), "WelcomeLayer"));
        EXPECT_FALSE(g.stage().isPaused());
    }
}

// The watcher taps the replayed battle's pause button and drags across its plane: the taps switch
// the speed (1x, 2x, 4x, then 1x again), the battle is the recorded one to its end.
TEST(LeavingAReplay, TheWatchersTapsOnlySwitchTheSpeedAndNeverReachTheBattle) {
    const Replay& replay = recorded();
    Game g;
    Watched w;
    watch(g, replay, w);
    g.host->step(20);
    // Where the battle's pause button is (the watcher's layer covers it).
    const engine::Vec2 pause(34, g.stage().getWinSize().height - 34);
    std::vector<int> speeds;
    for (int i = 0; i < 4; ++i) {
        g.tap(pause);
        g.host->step();
        speeds.push_back(g.watcher()->speed());
        EXPECT_EQ(g.stage().getTicksPerFrame(), speeds.back());
        EXPECT_FALSE(g.stage().isPaused()) << "the watcher's tap paused the replayed battle";
    }
    EXPECT_EQ(speeds, (std::vector<int>{2, 4, 1, 2}));
    const engine::Vec2 plane = g.battle()->planeLayer->getPlayerPlane()->getPosition();
    g.host->runner().post(engine::HostEvent::touch(engine::TouchPhase::Began, 6, plane));
    for (int i = 1; i <= 20; ++i) {
        g.host->runner().post(engine::HostEvent::touch(engine::TouchPhase::Moved, 6, plane + engine::Vec2(4.f * i, 0)));
        g.host->step();
    }
    g.host->runner().post(engine::HostEvent::touch(engine::TouchPhase::Ended, 6, plane));
    engine::Ref<BattleSession> session(&g.battle()->session());
    runUntil(g, [&] { return w.ends > 0; });
    EXPECT_EQ(w.result, replay.result);
    EXPECT_EQ(session->partedAt(), 0u);
}

// A replay whose state parts from its recording says so on screen, with the frame, as it plays.
TEST(LeavingAReplay, AReplayThatPartsFromItsBattleSaysWhereOnScreen) {
    Replay parting = recorded();
    ASSERT_GT(parting.checks.size(), 2u);
    parting.checks[1].state ^= 1u;
    Game g;
    Watched w;
    watch(g, parting, w);
    runUntil(g, [&] { return g.watcher() && g.watcher()->partedLine(); }, int(parting.endFrame));
    ASSERT_NE(g.watcher(), nullptr);
    ASSERT_NE(g.watcher()->partedLine(), nullptr);
    EXPECT_EQ(g.watcher()->partedLine()->getString(),
              "Parted from its battle at frame " + std::to_string(parting.checks[1].frame));
}

}  // namespace
