// BEST BATTLES: the rows of each mode best first, ranked from 1 with the mode's unit and each
// battle's length; each row plays its own battle; the tabs; on short screens no row runs into
// BACK; KEEP and OPEN FILE only where the host has them, and what they hand to it. And the rules a
// battle was played by: a battle of other rules stays listed with its result, and says it cannot be
// watched by this version instead of playing as another battle (as a file of it opened on the page
// says).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/BattleHistoryLayer.h"
#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "play/PageReplays.h"
#include "store/BattleStore.h"
#include "support/GameTestSupport.h"

using apptest::worldOf;
using platform::headless::HeadlessHost;

namespace {

// Fills a headless host's store with made-up battles, shows the list layer, and checks it through
// its menu items, its labels and real taps. Kept is the short form of a battle; List encodes each
// one as a replay in BattleStore and puts the scene on the stage, and its helpers find rows and
// buttons by the name of their picture. The host has to stand before battles are stored, and the
// battles before the scene is shown. The last test stores its own replays, because it must choose
// the rules they carry.
struct Kept {
    // Mode 0 is the classic battle and its result a score; mode 1 is the timed battle and its
    // result kilometres.
    int mode, result;
    // The seed tells battles apart once one is being watched; the length becomes frames at 60 a
    // second.
    uint32_t seed, seconds;
};

platform::headless::HeadlessConfig configFor(int height, bool hostFiles) {
    platform::headless::HeadlessConfig c = apptest::config();
    c.frameHeight = height;
    c.hostFiles = hostFiles;
    return c;
}

// One host with its stored battles and the list on show. The host is a member, so the stage and
// the layer that the pointer refers to end with the List.
struct List {
    HeadlessHost host;
    BattleHistoryLayer* layer = nullptr;

    // Battles go into the store in the order given, not sorted, so a best-first list is the work
    // of the code under test.
    explicit List(const std::vector<Kept>& battles, int mode = 0, int height = 960, bool hostFiles = false)
        : host(configFor(height, hostFiles)) {
        apptest::resetGameData(false, false);
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        // Each battle is stamped 60 seconds after the one before, so no two in a list share a
        // time.
        int64_t when = 1798156800;
        for (const Kept& k : battles) {
            Replay r;
            r.mode = k.mode;
            r.seed = k.seed;
            r.version = gameVersion();
            r.designWidth = 540;
            r.designHeight = height;
            r.result = k.result;
            // A battle of 161 seconds ends at frame 9660, which its row shows as 2:41.
            r.endFrame = k.seconds * 60;
            r.when = when += 60;
            BattleStore::add(r.when, k.mode, k.result, encodeReplay(r));
        }
        show(mode);
    }
    // Steps one frame before looking up the layer. The pointer is null when the running scene has
    // no such layer or is a transition.
    void show(int mode) {
        host.stage().runWithScene(BattleHistoryLayer::scene(mode));
        host.step(1);
        layer = apptest::runningLayer<BattleHistoryLayer>(host.stage());
    }
    engine::Menu* menu() const {
        for (const auto& c : layer->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(c.get())) return m;
        return nullptr;
    }
    // Matches on the unpressed picture and keeps the menu's order, so rows come out as the layer
    // added them, and the KEEP buttons likewise. The layer and its menu have to exist: neither is
    // checked for null here.
    std::vector<engine::MenuItem*> items(const std::string& face) const {
        std::vector<engine::MenuItem*> out;
        for (engine::MenuItem* i : menu()->getItems())
            if (i->getNormalImageName() == face) out.push_back(i);
        return out;
    }
    // The texts of a row, left to right.
    static std::vector<std::string> texts(engine::MenuItem* row) {
        std::vector<std::string> out;
        for (const auto& c : row->getChildren())
            if (auto* l = dynamic_cast<engine::TextLabel*>(c.get())) out.push_back(l->getString());
        return out;
    }
};

// The modes are mixed and the classic results stored as 604, 1210, 96, so neither the order of
// storing nor a missing mode filter can give the expected rows. Seeds 11 to 13 are classic, 21 and
// 22 timed.
const std::vector<Kept> kMixed = {
    {0, 604, 11, 161}, {1, 742, 21, 312}, {0, 1210, 12, 75}, {0, 96, 13, 31}, {1, 350, 22, 104}};

// Runs once for each mode on the same five battles. The expected lengths follow from the seconds:
// 75 gives 1:15, 312 gives 5:12, 104 gives 1:44.
TEST(BattleHistory, RowsAreBestFirstRankedFromOneWithTheModesUnitAndLength) {
    struct Case {
        int mode;
        std::vector<std::vector<std::string>> rows;  // rank, result, length
    };
    const Case cases[] = {
        {0, {{"1.", "1210", "1:15"}, {"2.", "604", "2:41"}, {"3.", "96", "0:31"}}},
        {1, {{"1.", "742 km", "5:12"}, {"2.", "350 km", "1:44"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        List list(kMixed, c.mode);
        std::vector<engine::MenuItem*> rows = list.items("historyrow1.png");
        // Stops here on a wrong count, because the loops below index the expected rows by the same
        // number.
        ASSERT_EQ(rows.size(), c.rows.size()) << "only the battles of the mode shown";
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> t = List::texts(rows[i]);
            ASSERT_GE(t.size(), 3u);
            // Compares the first three labels alone; a row may carry more after rank, result and
            // length.
            EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 3), c.rows[i]);
        }
        // The five-minute star only on the battle that lasted five minutes.
        for (size_t i = 0; i < rows.size(); ++i) {
            bool star = false;
            for (const auto& ch : rows[i]->getChildren())
                if (auto* s = dynamic_cast<engine::Sprite*>(ch.get()))
                    star = star || s->getSourceName() == "starPf.png";
            // The timed battle of 312 seconds is the one past 300; the next longest, 161 seconds,
            // is classic and gets no star.
            EXPECT_EQ(star, c.mode == 1 && i == 0) << "row " << i + 1;
        }
    }
}

TEST(BattleHistory, TheTimedTabListsTheTimedBattles) {
    List list(kMixed, 0);
    std::vector<engine::MenuItem*> timedTab = list.items("fight2_1.png");
    ASSERT_EQ(timedTab.size(), 1u);
    // A real tap at the tab's place on screen, so the touch handling is tested along with the
    // switch.
    list.host.tap(worldOf(timedTab[0]));
    list.host.step(2);
    // Looked up afresh, since the layer known before the tap need not be the one now running.
    list.layer = apptest::runningLayer<BattleHistoryLayer>(list.host.stage());
    ASSERT_NE(list.layer, nullptr);
    EXPECT_EQ(list.layer->mode, 1);
    std::vector<engine::MenuItem*> rows = list.items("historyrow1.png");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(List::texts(rows[0])[1], "742 km");
    EXPECT_EQ(List::texts(rows[1])[1], "350 km");
}

TEST(BattleHistory, EachRowPlaysItsOwnBattle) {
    // Best first: 1210 (seed 12), 604 (seed 11), 96 (seed 13).
    const uint32_t seeds[] = {12, 11, 13};
    for (size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        // A new list for each row, because the tap leaves the list for the battle.
        List list(kMixed, 0);
        std::vector<engine::MenuItem*> rows = list.items("historyrow1.png");
        ASSERT_EQ(rows.size(), 3u);
        list.host.tap(worldOf(rows[row]));
        list.host.step(2);
        WatchLayer* watch = WatchLayer::of(list.host.stage().getRunningScene());
        ASSERT_NE(watch, nullptr);
        ASSERT_NE(watch->battle(), nullptr);
        // The seed proves which battle was opened: row 1 must give 12, although that battle was
        // stored third.
        EXPECT_EQ(watch->battle()->session().seed(), seeds[row]);
    }
}

// Ten rows on screens of 960, 800 and 720 points: each row and its touch area stay clear of BACK
// (and of OPEN FILE and each other's KEEP where the host has them) and under the tabs.
TEST(BattleHistory, OnShortScreensNoRowRunsIntoBack) {
    std::vector<Kept> ten;
    // Results 100 to 109 with seeds 1 to 10, all one minute long: a full page of ten rows, the
    // tightest case for the layout.
    for (int i = 0; i < 10; ++i) ten.push_back({0, 100 + i, uint32_t(i + 1), 60});
    for (int height : {960, 800, 720})
        for (bool hostFiles : {false, true}) {
            SCOPED_TRACE(std::to_string(height) + (hostFiles ? " with KEEP and OPEN FILE" : ""));
            List list(ten, 0, height, hostFiles);
            engine::Menu* menu = list.menu();
            std::vector<engine::MenuItem*> rows = list.items("historyrow1.png");
            ASSERT_EQ(rows.size(), 10u);
            std::vector<engine::MenuItem*> below = list.items("btnreturn1.png");
            ASSERT_EQ(below.size(), 1u);
            std::vector<engine::MenuItem*> open = list.items("btnopen1.png");
            ASSERT_EQ(open.size(), hostFiles ? 1u : 0u);
            // From here on this holds BACK and, where the host has files, OPEN FILE, so each row
            // is held against both.
            below.insert(below.end(), open.begin(), open.end());
            // Y grows upwards, so the lower edge of the tab is its smallest y, and a row under the
            // tabs has its top below that.
            const float tabsBottom = list.items("fight1.png")[0]->getBoundingBox().getMinY();
            std::vector<engine::MenuItem*> rowsAndKeeps = rows;
            for (engine::MenuItem* k : list.items("rowkeep1.png")) rowsAndKeeps.push_back(k);
            // Ten rows alone, or ten rows and ten KEEP buttons.
            EXPECT_EQ(rowsAndKeeps.size(), hostFiles ? 20u : 10u);
            for (engine::MenuItem* r : rowsAndKeeps) {
                EXPECT_LT(r->getBoundingBox().getMaxY(), tabsBottom);
                for (engine::MenuItem* b : below) {
                    EXPECT_FALSE(r->getBoundingBox().intersectsRect(b->getBoundingBox()));
                    // The area that takes a touch is checked apart from the picture: two buttons
                    // can look separate and still compete for the same tap.
                    EXPECT_FALSE(menu->touchArea(r).intersectsRect(menu->touchArea(b)))
                        << "a row at " << r->getPositionY() << " reaches " << b->getNormalImageName();
                }
            }
        }
}

TEST(BattleHistory, KeepAndOpenFileOnlyWhereTheHostHasThemAndHandOverTheRowsOwnReplay) {
    {
        // The inner block ends this host before the one with files is made.
        List list(kMixed, 0, 960, false);
        EXPECT_TRUE(list.items("rowkeep1.png").empty());
        EXPECT_TRUE(list.items("btnopen1.png").empty());
    }
    List list(kMixed, 0, 960, true);
    std::vector<engine::MenuItem*> keeps = list.items("rowkeep1.png");
    ASSERT_EQ(keeps.size(), 3u);
    // Index 1 is the second best classic battle, 604, so handing over the top row's file by
    // mistake would be caught.
    list.host.tap(worldOf(keeps[1]));
    list.host.step(1);
    ASSERT_EQ(list.host.keptFiles().size(), 1u);
    const platform::headless::KeptFile& kept = list.host.keptFiles()[0];
    EXPECT_EQ(kept.mediaType, kReplayMediaType);
    // The expected name is worked out from the bytes handed over, which ties the name to that very
    // replay.
    EXPECT_EQ(kept.name, BattleSession::keepAsName(decodeReplay(kept.bytes).replay));
    EXPECT_EQ(kept.bytes, BattleStore::replayOf(list.layer->battles[1].id)) << "the second best's own file";
    EXPECT_EQ(WatchLayer::of(list.host.stage().getRunningScene()), nullptr) << "KEEP is no tap on the row";
    EXPECT_EQ(list.layer->note->getString(), "Replay file of battle 2 handed over");

    std::vector<engine::MenuItem*> open = list.items("btnopen1.png");
    ASSERT_EQ(open.size(), 1u);
    list.host.tap(worldOf(open[0]));
    list.host.step(1);
    // The host is asked for one kind of file, given by its ending and its media type in a single
    // string.
    EXPECT_EQ(list.host.picks(), std::vector<std::string>{".zrpl,application/x-zorvane-replay"});
}

// A ten-second classic battle, 600 frames. The version is this game's whatever the rules, so the
// rules are the one thing that can make a replay unwatchable. The result also shifts the time,
// which keeps battles of different results apart.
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
    // The older battle has the higher result, 50 against 30, so it takes the first row and the
    // current one the second.
    const Replay older = battle(50, kRulesVersion - 1), current = battle(30, kRulesVersion);
    ASSERT_TRUE(BattleStore::add(older.when, 0, older.result, encodeReplay(older)).stored);
    ASSERT_TRUE(BattleStore::add(current.when, 0, current.result, encodeReplay(current)).stored);
    ReplayRead back = decodeReplay(encodeReplay(older));
    // Decoding still succeeds for other rules; the refusal comes later, when the battle is to be
    // watched.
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
    // Repeats the layer's row spacing, so a change to that layout has to be made here too. At a
    // height of 960 with ten rows it is 630 / 10 = 63, just under the limit of 64.
    const float pitch = std::min(64.f, (H - 330) / float(kBattlesKept));

    host.tap({W / 2, H - 230});  // the first row: the older rules' battle
    host.step(2);
    // The list is still on the stage after the refusal, which is why its pointer can be used for
    // the note below.
    EXPECT_EQ(WatchLayer::of(host.stage().getRunningScene()), nullptr) << "played by other rules";
    ASSERT_NE(list->note, nullptr);
    EXPECT_NE(list->note->getString().find("cannot be watched by this version"), std::string::npos)
        << list->note->getString();
    // A caller gets a null scene for such a battle and has to check before running it.
    EXPECT_EQ(WatchLayer::scene(older, [](int) {}), nullptr);
    EXPECT_FALSE(BattleSession::cannotWatch(older).empty());
    // A file of it opened on the page: the same line, and nothing watched.
    bool started = true;
    // Started goes in as true, so the check after this shows that the call itself set it to false.
    EXPECT_EQ(pagereplays::watch(host.stage(), encodeReplay(older), {}, started), BattleSession::cannotWatch(older));
    EXPECT_FALSE(started);

    host.tap({W / 2, H - 230 - pitch});  // the second: this version's
    host.step(2);
    // The current battle still opens after the refusal, so the refused tap did not leave the list
    // stuck.
    EXPECT_NE(WatchLayer::of(host.stage().getRunningScene()), nullptr);
}

}  // namespace
