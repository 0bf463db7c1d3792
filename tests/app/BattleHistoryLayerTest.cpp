// BEST BATTLES and the rules a battle was played by: a battle of other rules stays listed with its
// result, and says it cannot be watched by this version instead of playing as another battle (as a
// file of it opened on the page says).
#include <gtest/gtest.h>

#include <string>

#include "app/BattleHistoryLayer.h"
#include "battle/BattleSession.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "battlefield/GameData.h"
#include "engine/FrameCache.h"
#include "engine/Label.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "play/PageReplays.h"
#include "store/BattleStore.h"
#include "support/GameTestSupport.h"

namespace {

Replay battle(int result, uint32_t rules) {
    Replay r;
    r.mode = 0;
    r.seed = 7;
    r.version = gameVersion();
    r.designWidth = 540;
    r.designHeight = 960;
    r.when = 1700000000 + result;
    r.result = result;
    r.endFrame = 600;
    r.rules = rules;
    return r;
}

TEST(BestBattles, ABattleOfOtherRulesStaysListedAndSaysItCannotBeWatched) {
    gametest::resetGameData(false, false, 0);
    platform::headless::HeadlessHost host({ZORVANE_RESOURCES, ""});
    host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
    const Replay older = battle(50, kRulesVersion - 1), current = battle(30, kRulesVersion);
    ASSERT_TRUE(BattleStore::add(older.when, 0, older.result, encodeReplay(older)).stored);
    ASSERT_TRUE(BattleStore::add(current.when, 0, current.result, encodeReplay(current)).stored);
    ReplayRead back = decodeReplay(encodeReplay(older));
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.replay.rules, kRulesVersion - 1) << "the file keeps the rules it was played by";

    auto scene = BattleHistoryLayer::scene(0);
    auto* list = gametest::childOf<BattleHistoryLayer>(scene);
    ASSERT_NE(list, nullptr);
    host.stage().runWithScene(scene);
    host.step(2);
    ASSERT_EQ(list->battles.size(), 2u);
    EXPECT_EQ(list->battles[0].result, 50);
    EXPECT_EQ(list->battles[1].result, 30);
    const float W = host.stage().getWinSize().width, H = host.stage().getWinSize().height;
    const float pitch = std::min(64.f, (H - 330) / float(kBattlesKept));

    host.tap({W / 2, H - 230});  // the first row: the older rules' battle
    host.step(2);
    EXPECT_EQ(WatchLayer::of(host.stage().getRunningScene()), nullptr) << "played by other rules";
    ASSERT_NE(list->note, nullptr);
    EXPECT_NE(list->note->getString().find("cannot be watched by this version"), std::string::npos)
        << list->note->getString();
    EXPECT_EQ(WatchLayer::scene(older, [](int) {}), nullptr);
    EXPECT_FALSE(BattleSession::cannotWatch(older).empty());
    // A file of it opened on the page: the same line, and nothing watched.
    bool started = true;
    EXPECT_EQ(pagereplays::watch(host.stage(), encodeReplay(older), {}, started), BattleSession::cannotWatch(older));
    EXPECT_FALSE(started);

    host.tap({W / 2, H - 230 - pitch});  // the second: this version's
    host.step(2);
    EXPECT_NE(WatchLayer::of(host.stage().getRunningScene()), nullptr);
}

}  // namespace
