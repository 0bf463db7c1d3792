// The main menu: its set-up (music, preloads, atlas, record, layout), the fly-out into either
// battle, and the settings, share and exit buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/BattleHistoryLayer.h"
#include "app/WelcomeLayer.h"
#include "app/setLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/Action.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"
#include "support/GameTestSupport.h"

using apptest::worldOf;
using platform::headless::HeadlessHost;

namespace {

// Drives the main menu in a headless host: puts its scene on the stage, steps frames at 60 a
// second, taps buttons at their real places, and reads back the nodes, the recorded audio calls,
// the log and the record file. The tests share GameData and the static state of DBUtil, so SetUp
// resets GameData before each one. A test that needs stored bests writes the record first and then
// shows the menu, which reads it while setting itself up. Tests that vary the screen or the stored
// bests build a host of their own for each case.
class WelcomeLayerTest : public ::testing::Test {
protected:
    // The fixture's host is a member and so already stands when this runs.
    void SetUp() override { apptest::resetGameData(true, true); }

    // Runs a new menu scene as the first scene and returns its layer.
    WelcomeLayer* showMenu() {
        // Stepping one frame lets the scene take the stage. The result is null when no menu layer
        // is running, so tests check it before use.
        host.stage().runWithScene(WelcomeLayer::scene());
        host.step(1);
        return apptest::runningLayer<WelcomeLayer>(host.stage());
    }
    // Replaces the running scene with a new menu, as the results panel does.
    WelcomeLayer* revisit() {
        // A replaced scene changes over at the next frame, hence the step; layer pointers from
        // before this call are not to be used after it.
        host.stage().replaceScene(WelcomeLayer::scene());
        host.step(1);
        return apptest::runningLayer<WelcomeLayer>(host.stage());
    }
    // Writes a record with the given bests before any menu is built.
    void writeRecord(int bestScore, int bestKm) {
        // Opens, writes and closes in one go, leaving no connection open when the menu opens its
        // own through the same static handle. The row must be inserted before the updates, which
        // have no where-clause and change nothing in an empty table. Call it once for each fresh
        // record, since the insert adds a row every time.
        DBUtil::initDB(userInfoPath().c_str());
        DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
        DBUtil::insertData(kInsertFirstRow);
        // Sets the last score along with the best, as the distance update does for its pair.
        DBUtil::updateData(updateBestScoreSql(bestScore));
        DBUtil::updateData(updateBestKmSql(bestKm));
        DBUtil::closeDB();
    }
    // Counts since the host was made, so tests compare against an earlier count or a known number
    // of taps.
    size_t buttonClicks() { return host.audio().playCount("sound/button.mp3"); }

    // GoogleTest makes a new fixture object for each test, so audio counts, shared lines and scene
    // changes start afresh.
    HeadlessHost host{apptest::config()};
};

TEST_F(WelcomeLayerTest, SetUpPreloadsEveryEffectInOrderAndLoadsTheAtlas) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> effects = {
        "sound/button.mp3",    "sound/enemy1_down.mp3", "sound/enemy3_down.mp3", "sound/big_spaceship_flying.mp3",
        "sound/game_over.mp3", "sound/get_bomb.mp3",    "sound/bullet.wav",      "sound/plane_down.mp3"};
    // Compares whole lists: a missing, extra or reordered effect fails.
    EXPECT_EQ(host.audio().preloaded(), effects);
    // The fixture loads no atlas itself, so these frames can be there only through the menu.
    EXPECT_TRUE(host.stage().getFrameCache().hasFrame("plane1.png"));
    EXPECT_TRUE(host.stage().getFrameCache().hasFrame("plane2.png"));
}

TEST_F(WelcomeLayerTest, BackgroundAndTitleSitWhereTheyBelong) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const engine::Size win = host.stage().getWinSize();
    engine::Sprite* bg = nullptr;
    engine::Sprite* title = nullptr;
    for (const auto& c : menu->getChildren()) {
        // Gives null for menus and labels among the children, which are then passed over.
        auto* s = dynamic_cast<engine::Sprite*>(c.get());
        if (s && s->getSourceName() == "welcomebg.jpg") bg = s;
        if (s && s->getSourceName() == "logoWord.png") title = s;
    }
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(bg->getPosition(), engine::Vec2(0, 0));
    // Far behind the planes at 1 and the title at 10.
    EXPECT_EQ(bg->getLocalZOrder(), -99);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getPosition(), engine::Vec2(win.width / 2, win.height / 2 + 300));
    EXPECT_EQ(title->getLocalZOrder(), 10);
}

// Positions are worked out from the buttons' own picture sizes, so new artwork moves the expected
// places with it, while a change to a fixed offset has to be made here as well.
TEST_F(WelcomeLayerTest, ButtonsSitAtTheirFormulaPositionsInMenuOrder) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const engine::Size win = host.stage().getWinSize();
    const float W = win.width;

    const std::vector<engine::MenuItem*> order = {menu->play2Item, menu->playItem, menu->setItem, menu->exitItem,
                                                  menu->shareItem};
    // Compares the item pointers themselves, so the timed button must come first and no sixth
    // button may join this menu.
    EXPECT_EQ(menu->menu->getItems(), order);
    EXPECT_EQ(menu->menu->getPosition(), engine::Vec2(0, 0));
    EXPECT_EQ(menu->menu->getLocalZOrder(), 0);

    // Both battle buttons take their height on screen from the classic button's picture: one at hc
    // + 180, the other at hc / 2 + 125.
    const float hc = menu->playItem->getContentSize().height;
    const engine::Size set = menu->setItem->getContentSize();
    const engine::Size exit = menu->exitItem->getContentSize();
    EXPECT_EQ(menu->playItem->getPosition(), engine::Vec2(W / 2, hc + 180));
    EXPECT_EQ(menu->play2Item->getPosition(), engine::Vec2(W / 2, hc / 2 + 125));
    EXPECT_EQ(menu->setItem->getPosition(), engine::Vec2(set.width / 2 + 100, set.height / 2));
    EXPECT_EQ(menu->exitItem->getPosition(), engine::Vec2(W - exit.width / 2 - 100, exit.height / 2));
    // Uses half the exit button's height, not the share button's own.
    EXPECT_EQ(menu->shareItem->getPosition(), engine::Vec2(W / 2, exit.height / 2));
    struct Faces {
        engine::ImageButton* button;
        const char* normal;
        const char* pressed;
    };
    for (const Faces& f :
         {Faces{menu->playItem, "fight1.png", "fight2.png"}, Faces{menu->play2Item, "fight2_1.png", "fight2_2.png"},
          Faces{menu->setItem, "set1.png", "set2.png"}, Faces{menu->exitItem, "exit1.png", "exit2.png"},
          Faces{menu->shareItem, "share1.png", "share2.png"}}) {
        EXPECT_EQ(f.button->getNormalImageName(), f.normal);
        ASSERT_NE(f.button->getPressedImage(), nullptr) << f.normal;
        // Reached only with a pressed picture present, since the line above stops the test without
        // one.
        EXPECT_EQ(f.button->getPressedImage()->getSourceName(), f.pressed);
    }
}

// The wings sit 70 to either side of the centre plane and 100 below it.
TEST_F(WelcomeLayerTest, PlanesBlinkAndAnimateWithoutEnd) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const engine::Size win = host.stage().getWinSize();
    const float W = win.width, H = win.height;
    struct Expect {
        engine::Sprite* plane;
        engine::Vec2 at;
    };
    for (const Expect& e :
         {Expect{menu->centerPlane, {W / 2, H / 2}}, Expect{menu->leftPlane, {W / 2 - 70, H / 2 - 100}},
          Expect{menu->rightPlane, {W / 2 + 70, H / 2 - 100}}}) {
        ASSERT_NE(e.plane, nullptr);
        EXPECT_EQ(e.plane->getParent(), menu);
        EXPECT_EQ(e.plane->getPosition(), e.at);
        EXPECT_EQ(e.plane->getLocalZOrder(), 1);
        EXPECT_EQ(e.plane->getTag(), 1);
        EXPECT_EQ(e.plane->getNumberOfRunningActions(), 2u) << "blink and frame animation side by side";
    }
    EXPECT_NE(menu->leftPlane, menu->centerPlane);
    host.step(6);  // 0.1 s: the second frame shows
    // At 60 frames a second, six frames are the 0.1 s that the first picture lasts.
    EXPECT_EQ(menu->centerPlane->getFrameName(), "plane2.png");
    host.step(600);  // the blink is long over; the animation goes on
    // Ten more seconds on, one action of the two is left: the animation, which has no end.
    EXPECT_EQ(menu->centerPlane->getNumberOfRunningActions(), 1u);
    // Blinking hides and shows the plane by turns, so its end has to leave the plane visible.
    EXPECT_TRUE(menu->centerPlane->isVisible());
}

TEST_F(WelcomeLayerTest, FirstVisitCreatesTheAdminRecordAndClearsTheBests) {
    // Leftover bests that the new, empty record must replace: the menu takes over the stored
    // values even when they are lower.
    GameData::Inst()->bestScore = 77;
    GameData::Inst()->bestKm = 9;
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    // The first row of a new table gets id 1 from the autoincrement key.
    EXPECT_EQ(menu->record.mId, 1);
    EXPECT_EQ(menu->record.name, "admin");
    EXPECT_EQ(GameData::Inst()->bestScore, 0);
    EXPECT_EQ(GameData::Inst()->bestKm, 0);
    // The handle is static, so one left open here would carry over to the next user of the store.
    EXPECT_EQ(DBUtil::pDB, nullptr) << "the connection is closed at the end of the set-up";
}

TEST_F(WelcomeLayerTest, StoredBestsAreLoadedOnEveryVisit) {
    writeRecord(120, 35);
    ASSERT_NE(showMenu(), nullptr);
    EXPECT_EQ(GameData::Inst()->bestScore, 120);
    EXPECT_EQ(GameData::Inst()->bestKm, 35);

    // Wrong values in memory, so the second visit passes only by reading the record again.
    GameData::Inst()->bestScore = 1;
    GameData::Inst()->bestKm = 2;
    WelcomeLayer* again = revisit();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->record.bestscore, 120);
    EXPECT_EQ(again->record.bestkm, 35);
    EXPECT_EQ(GameData::Inst()->bestScore, 120);
    EXPECT_EQ(GameData::Inst()->bestKm, 35);

    // The existing row is left alone: still one row, the same bests.
    WelcomeLayer* third = revisit();
    ASSERT_NE(third, nullptr);
    // A second row would show here: the last row read wins, so the record would have id 2 and a
    // best of 0 in place of 120.
    EXPECT_EQ(third->record.mId, 1);
    EXPECT_EQ(GameData::Inst()->bestScore, 120);
}

// A record the menu cannot read leaves the bests in memory as they were and marks them unread.
TEST_F(WelcomeLayerTest, HeldRecordLeavesTheBestsAsTheyWere) {
    // The stored 700 differs from the 55 in memory, so the checks can tell which of the two the
    // menu used.
    writeRecord(700, 30);
    GameData::Inst()->bestScore = 55;
    {
        // Holds the record for as long as this block lasts. The menu's statements may wait up to
        // kBusyWaitMs for it before they give up.
        gametest::RecordHeld other(userInfoPath());
        ASSERT_TRUE(other.held());
        ASSERT_NE(showMenu(), nullptr);
    }
    EXPECT_TRUE(GameData::Inst()->recordUnread);
    // Neither 700 nor 0: a failed read must not pass for an empty record.
    EXPECT_EQ(GameData::Inst()->bestScore, 55);
    // The holder is gone by now, so this visit reads the record and clears the mark.
    ASSERT_NE(revisit(), nullptr);
    EXPECT_FALSE(GameData::Inst()->recordUnread);
    EXPECT_EQ(GameData::Inst()->bestScore, 700);
}

// A damaged record is mended by the menu so later results are stored; a healthy one is left alone.
TEST_F(WelcomeLayerTest, DamagedRecordIsMadeWhole) {
    namespace fs = std::filesystem;
    // The stages below work on this one file in turn, each starting from what the one before left,
    // so their order matters.
    const std::string file = userInfoPath();
    const fs::path dir = fs::path(file).parent_path();
    // Counts the log lines from a given position on that contain the text. Each stage notes the
    // log's length first, so lines of earlier stages do not count.
    auto logged = [](size_t from, const std::string& needle) {
        const auto& all = engine::Log::all();
        return std::count_if(all.begin() + long(from), all.end(),
                             [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    };
    // Counts the rows over a connection of its own, closed again before returning. The result
    // stays -1 when the query fails, which keeps an unreadable file apart from an empty table. The
    // call-back's comma expression returns 0, as sqlite3_exec stops on anything else.
    auto rows = [&] {
        DBUtil::initDB(file.c_str());
        long n = -1;
        sqlite3_exec(
            DBUtil::pDB, "select count(*) from userInfo",
            [](void* c, int, char** v, char**) { return *static_cast<long*>(c) = std::atol(v[0]), 0; }, &n, nullptr);
        DBUtil::closeDB();
        return n;
    };

    // A table without its row (a first run of an older version cut short): the row comes back.
    DBUtil::initDB(file.c_str());
    // Creating the table without the insert leaves just the half-made state wanted here.
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    DBUtil::closeDB();
    // Taken after the preparation, so anything that logged is left out of the count.
    size_t from = engine::Log::all().size();
    ASSERT_NE(showMenu(), nullptr);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(logged(from, "had no row"), 1);
    EXPECT_FALSE(GameData::Inst()->recordUnread);

    // A healthy record: nothing logged, nothing changed.
    from = engine::Log::all().size();
    ASSERT_NE(revisit(), nullptr);
    EXPECT_EQ(rows(), 1);
    // The difference also covers the rows() call above, which uses its own call-back and has to
    // add no line.
    EXPECT_EQ(engine::Log::all().size() - from, 1u) << "only the row count line";  // "n_column:7"

    // Not a database: kept aside under a name that says so, a fresh record in its place.
    const std::string junk(3000, 'Z');
    { std::ofstream(file, std::ios::binary) << junk; }
    // The stream was a temporary in its own block, so the junk is written out and the file closed
    // before the menu opens it.
    from = engine::Log::all().size();
    ASSERT_NE(revisit(), nullptr);
    EXPECT_EQ(logged(from, "was not a database"), 1);
    // The text is Chinese for "failed": the replacement is reported once as what it is, with no
    // failed step logged beside it.
    EXPECT_EQ(logged(from, "失败"), 0);
    EXPECT_EQ(rows(), 1);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Searching backwards from position 0 can match only at the start, so this skips the names
        // without that prefix.
        if (e.path().filename().string().rfind("userInfo.db.not-a-database-", 0) != 0) continue;
        ++aside;
        std::ifstream in(e.path(), std::ios::binary);
        // The file set aside must hold the same 3000 bytes, so nothing of a player's file is lost.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    }
    // Exactly one: the healthy and the half-made record before it were mended or kept in place,
    // not moved.
    EXPECT_EQ(aside, 1);

    // A database whose row cannot be read (a damaged page): kept aside as damaged, a fresh record.
    {
        // Opened for reading and writing, which keeps the rest of the file; opening for writing
        // alone would empty it. The start of the file stays intact, so SQLite still knows it as a
        // database and the damage shows only when the table is read.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4096);  // the table page's type byte and cell pointers: a page no reader can take
        f << std::string(200, '\xff');
    }
    from = engine::Log::all().size();
    ASSERT_NE(revisit(), nullptr);
    // On failure the last log line is printed, which tells what the menu made of the file instead.
    EXPECT_EQ(logged(from, "was damaged"), 1) << engine::Log::all().back();
    EXPECT_FALSE(GameData::Inst()->recordUnread);
    EXPECT_EQ(rows(), 1);
}

TEST_F(WelcomeLayerTest, ReturningWhileTheMusicPlaysDoesNotRestartIt) {
    ASSERT_NE(showMenu(), nullptr);
    EXPECT_EQ(host.audio().musicStarts(), 1);
    ASSERT_NE(revisit(), nullptr);
    // Still one start in total: the second menu finds the music playing and leaves it alone.
    EXPECT_EQ(host.audio().musicStarts(), 1);
    EXPECT_TRUE(host.audio().isBackgroundMusicPlaying());
}

TEST_F(WelcomeLayerTest, MusicSwitchedOffStartsNoMusic) {
    GameData::Inst()->bgMusicOn = false;
    ASSERT_NE(showMenu(), nullptr);
    // The second visit matters too, since there the menu finds no music playing and could be
    // tempted to start it.
    ASSERT_NE(revisit(), nullptr);
    EXPECT_EQ(host.audio().musicStarts(), 0);
}

TEST_F(WelcomeLayerTest, ClassicBattleFliesThePlanesOutThenSlidesInTheBattleAtHalfVolume) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    // Set to the timed mode beforehand, so the 0 below can come only from the tap.
    GameData::Inst()->gameMode = 1;
    const unsigned changes = host.stage().getSceneChangeCount();
    host.tap(worldOf(menu->playItem));
    EXPECT_EQ(GameData::Inst()->gameMode, 0);
    EXPECT_EQ(buttonClicks(), 1u);
    // The wings turn at once, before any frame of the move has been stepped.
    EXPECT_EQ(menu->leftPlane->getRotation(), -40.f);
    EXPECT_EQ(menu->rightPlane->getRotation(), 40.f);
    EXPECT_EQ(host.audio().getBackgroundMusicVolume(), 1.f) << "the volume drops only when the move ends";

    // Sixty frames of flight and two to spare for the change of scene.
    host.step(62);  // the 1 s move has ended; the slide has begun
    EXPECT_FLOAT_EQ(host.audio().getBackgroundMusicVolume(), 0.5f);
    EXPECT_EQ(host.stage().getSceneChangeCount(), changes + 1);
    auto* slide = dynamic_cast<engine::TransitionSlideInT*>(host.stage().getRunningScene());
    ASSERT_NE(slide, nullptr);
    EXPECT_DOUBLE_EQ(slide->getDuration(), 1.0);
    // During the slide the running scene is the transition, so the battle is looked for in its
    // incoming scene.
    EXPECT_NE(apptest::childOf<MainScene>(slide->getInScene()), nullptr);

    host.step(62);
    // The helper gives null for a transition, so finding the battle here also proves that the
    // slide has ended.
    EXPECT_NE(apptest::runningLayer<MainScene>(host.stage()), nullptr);
    // The end of the slide is not counted as a change of its own.
    EXPECT_EQ(host.stage().getSceneChangeCount(), changes + 1);
}

TEST_F(WelcomeLayerTest, FlyOutTakesEachPlaneToItsTargetInOneSecond) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const engine::Size win = host.stage().getWinSize();
    const float W = win.width, H = win.height;
    struct Flight {
        // A counted reference: the menu lets go of its planes when the move ends, and the last
        // check still reads them after 60 frames.
        engine::Ref<engine::Sprite> plane;
        // The start is copied before the tap, because the plane's own position changes from then
        // on.
        engine::Vec2 from, to;
    };
    // The centre plane aims half its height above the top edge, which takes it just off the
    // screen.
    const float c = menu->centerPlane->getContentSize().height;
    const Flight flights[] = {
        {engine::Ref<engine::Sprite>(menu->centerPlane), menu->centerPlane->getPosition(), {W / 2, H + c / 2}},
        {engine::Ref<engine::Sprite>(menu->leftPlane), menu->leftPlane->getPosition(), {0, H - 20}},
        {engine::Ref<engine::Sprite>(menu->rightPlane), menu->rightPlane->getPosition(), {W, H - 20}}};
    // Each within one frame's travel of where a 1 s move puts it.
    auto expectAt = [&](float part) {
        // On a screen 540 wide the left wing flies from x 200 to 0, so halfway it should be at
        // 100, give or take 200 / 60 = 3.3. The small extra term allows for rounding where an axis
        // hardly moves.
        for (const Flight& f : flights) {
            const engine::Vec2 want = f.from + (f.to - f.from) * part;
            const engine::Vec2 perFrame = (f.to - f.from) * (1.0f / 60);
            EXPECT_NEAR(f.plane->getPositionX(), want.x, std::abs(perFrame.x) + 1e-3) << part;
            EXPECT_NEAR(f.plane->getPositionY(), want.y, std::abs(perFrame.y) + 1e-3) << part;
        }
    };
    host.tap(worldOf(menu->playItem));
    host.step(30);
    expectAt(0.5f);
    host.step(30);
    expectAt(1.0f);
}

TEST_F(WelcomeLayerTest, ClassicThenTimedWithinASecondOpensTheTimedBattleOnce) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const unsigned changes = host.stage().getSceneChangeCount();
    host.tap(worldOf(menu->playItem));
    host.step(30);
    // Half a second in, while the classic move is still under way; the second choice has to
    // replace the first, not run beside it.
    host.tap(worldOf(menu->play2Item));
    host.step(200);  // both moves would have ended, and the slide with them
    // Two moves left running would each change the scene and make this 2.
    EXPECT_EQ(host.stage().getSceneChangeCount(), changes + 1);
    EXPECT_NE(apptest::runningLayer<GameSpeed>(host.stage()), nullptr);
    EXPECT_EQ(apptest::runningLayer<MainScene>(host.stage()), nullptr);
}

TEST_F(WelcomeLayerTest, ReleaseAfterTheBattleIsChosenLeavesItsModeAlone) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    const engine::Vec2 timed = worldOf(menu->play2Item);
    host.tap(worldOf(menu->playItem));
    host.step(30);
    host.touchDown(timed);  // held on the timed button while the move ends
    // About 30 frames of the move remain; the limit of 40 keeps a move that never ends from
    // hanging the test.
    for (int i = 0; i < 40 && menu->centerPlane; ++i) host.step(1);
    ASSERT_EQ(menu->centerPlane, nullptr) << "changeScene has run; the scene goes at the next frame";
    const size_t clicks = buttonClicks();
    // Falls between the choice of the battle and the next frame, when the old menu can still
    // receive touches.
    host.touchUp(timed);
    EXPECT_EQ(GameData::Inst()->gameMode, 0) << "the classic battle is already built";
    EXPECT_EQ(buttonClicks(), clicks);
    // Sixty frames of slide and ten to spare, after which the classic battle must be the one
    // running.
    host.step(70);
    EXPECT_NE(apptest::runningLayer<MainScene>(host.stage()), nullptr);
    EXPECT_EQ(GameData::Inst()->gameMode, 0);
}

TEST_F(WelcomeLayerTest, SettingsButtonGrowsThePanelOverTheMenu) {
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    host.tap(worldOf(menu->setItem));
    setLayer* panel = apptest::childOf<setLayer>(menu);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getLocalZOrder(), 100);
    EXPECT_EQ(buttonClicks(), 1u);
    // Read before any frame is stepped: the panel starts at a tenth of its size.
    EXPECT_FLOAT_EQ(panel->getScale(), 0.1f);
    // Four steps of 0.1 s: 0.3, 0.6, 0.8 and 1.0 at 6, 12, 18 and 24 frames.
    for (const float want : {0.3f, 0.6f, 0.8f, 1.0f}) {
        host.step(6);
        // The tolerance allows for a step that ends within a frame of the moment checked.
        EXPECT_NEAR(panel->getScale(), want, 0.005f);
    }
    host.step(2);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);

    // While it is open the menu's own buttons do not react.
    host.tap(worldOf(menu->playItem));
    host.step(1);
    // Still the one click that opened the panel.
    EXPECT_EQ(buttonClicks(), 1u);
    // The blink is still going this early, so two actions mean the plane is as it was.
    EXPECT_EQ(menu->centerPlane->getNumberOfRunningActions(), 2u) << "no fly-out started";
}

TEST_F(WelcomeLayerTest, EffectsOffSilencesEveryButton) {
    GameData::Inst()->effectOn = false;
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    host.tap(worldOf(menu->shareItem));
    host.tap(worldOf(menu->setItem));
    ASSERT_NE(apptest::childOf<setLayer>(menu), nullptr);
    // Close the panel with a tap beside it, then the battle buttons and exit.
    const engine::Size win = host.stage().getWinSize();
    // The panel needs 24 frames to grow, so the tap that closes it waits until it stands at full
    // size.
    host.step(30);
    host.tap({20, win.height - 20});
    host.step(30);
    ASSERT_EQ(apptest::childOf<setLayer>(menu), nullptr);
    // A value neither button sets, so each battle button must be seen to write its own.
    GameData::Inst()->gameMode = 5;
    host.tap(worldOf(menu->playItem));
    EXPECT_EQ(GameData::Inst()->gameMode, 0);
    // The first fly-out is still running, so the menu still takes this tap and the next.
    host.tap(worldOf(menu->play2Item));
    EXPECT_EQ(GameData::Inst()->gameMode, 1);
    host.tap(worldOf(menu->exitItem));
    EXPECT_TRUE(host.stage().hasEnded());
    // Covers the whole test: share, settings, both battles and exit, with no sound of any kind.
    EXPECT_EQ(host.audio().played().size(), 0u);
}

TEST_F(WelcomeLayerTest, ShareCopiesTheBestsWithANoticeAndExitEndsTheStage) {
    writeRecord(604, 120);
    WelcomeLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    host.tap(worldOf(menu->shareItem));
    EXPECT_EQ(buttonClicks(), 1u);
    EXPECT_EQ(host.sharedLines(),
              std::vector<std::string>{"My best in Zorvane: 604 in the classic battle, 120 km in the timed battle"});
    auto* notice = dynamic_cast<engine::TextLabel*>(menu->getChildByTag(GameData::kShareNoticeTag));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getString(), "Copied to the clipboard");
    // The notice's lower edge against the button's upper edge, as y grows upwards.
    EXPECT_GT(notice->getBoundingBox().getMinY(), menu->shareItem->getBoundingBox().getMaxY()) << "above the button";
    // 125 frames are a little over 2.08 s, just past the notice's life.
    host.step(125);  // 2 s: faded and gone
    EXPECT_EQ(menu->getChildByTag(GameData::kShareNoticeTag), nullptr);
    EXPECT_FALSE(host.stage().hasEnded());
    // The same layer as before the tap: sharing neither leaves nor rebuilds the menu.
    EXPECT_EQ(apptest::runningLayer<WelcomeLayer>(host.stage()), menu);

    host.tap(worldOf(menu->exitItem));
    EXPECT_EQ(buttonClicks(), 2u);
    EXPECT_TRUE(host.stage().hasEnded());
}

// The share line names only the modes with a result: "0 km in the timed battle" says nothing.
TEST_F(WelcomeLayerTest, ShareLeavesOutAModeNeverPlayed) {
    // One combination of stored results and the exact line it must share.
    struct Case {
        int bestScore, bestKm;
        bool timedBattleKept;  // a timed battle of 0 km is a result too
        const char* line;
    };
    const Case cases[] = {
        {604, 0, false, "My best in Zorvane: 604 in the classic battle"},
        {0, 120, false, "My best in Zorvane: 120 km in the timed battle"},
        {0, 0, true, "My best in Zorvane: 0 km in the timed battle"},
        {0, 0, false, "Zorvane: a shoot-'em-up to fly with one finger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        apptest::resetGameData(true, true);
        // Built before the record is written, because the record's path comes from the running
        // stage; written earlier, it would not reach this host's menu.
        HeadlessHost fresh{apptest::config()};
        writeRecord(c.bestScore, c.bestKm);
        // Adds a timed battle of 0 km with no replay. The record alone cannot tell it from a mode
        // never played, since both leave a best of 0.
        if (c.timedBattleKept) BattleStore::add(1798156800, 1, 0, "");
        fresh.stage().runWithScene(WelcomeLayer::scene());
        fresh.step(1);
        WelcomeLayer* menu = apptest::runningLayer<WelcomeLayer>(fresh.stage());
        ASSERT_NE(menu, nullptr);
        fresh.tap(worldOf(menu->shareItem));
        ASSERT_EQ(fresh.sharedLines().size(), 1u);
        EXPECT_EQ(fresh.sharedLines()[0], c.line);
        EXPECT_EQ(menu->getChildByTag(WelcomeLayer::kClassicBestTag) != nullptr, c.bestScore > 0);
        // The label follows the same rule as the line: 0 km is shown when a battle is kept, and
        // left out otherwise.
        EXPECT_EQ(menu->getChildByTag(WelcomeLayer::kTimedBestTag) != nullptr, c.bestKm > 0 || c.timedBattleKept);
    }
}

// On 9:16 and on short screens (design height 800 and 720): the formation at its place where it
// fits, else risen to keep its clearance above the battle buttons; BEST BATTLES above the formation
// and clear of the title's picture; the bests beside the formation, on screen, covering nothing.
TEST_F(WelcomeLayerTest, ShortScreensKeepTheFormationBestBattlesAndTheBestsClearOfEachOther) {
    for (int height : {960, 800, 720}) {
        SCOPED_TRACE("design height " + std::to_string(height));
        apptest::resetGameData(true, true);
        platform::headless::HeadlessConfig c = apptest::config();
        c.frameHeight = height;
        HeadlessHost screen{c};
        // Six and five digits make wide labels, the harder case for fitting them beside the
        // formation.
        writeRecord(123456, 98765);
        screen.stage().runWithScene(WelcomeLayer::scene());
        screen.step(1);
        WelcomeLayer* menu = apptest::runningLayer<WelcomeLayer>(screen.stage());
        ASSERT_NE(menu, nullptr);
        const float H = screen.stage().getWinSize().height, W = 540;
        ASSERT_EQ(int(H), height);
        // The higher of the two battle buttons sets the limit for the wings.
        const float buttonsTop =
            std::max(menu->playItem->getBoundingBox().getMaxY(), menu->play2Item->getBoundingBox().getMaxY());
        const float wingsBottom =
            std::min(menu->leftPlane->getBoundingBox().getMinY(), menu->rightPlane->getBoundingBox().getMinY());
        // Works out whether the usual place leaves room. The wings' centre is 100 below the middle
        // of the screen, at 380 for a height of 960 but 260 for 720, and half a wing's height
        // comes off that.
        if (H / 2 - 100 - menu->leftPlane->getContentSize().height / 2 > buttonsTop) {
            EXPECT_EQ(menu->centerPlane->getPosition(), engine::Vec2(W / 2, H / 2)) << "room: at its place";
        } else {
            EXPECT_NEAR(wingsBottom - buttonsTop, 12, 0.01) << "risen just clear of the battle buttons";
        }
        EXPECT_GE(wingsBottom, buttonsTop);
        // The wings keep their 100 below the centre plane, so the formation rises as a whole.
        EXPECT_FLOAT_EQ(menu->leftPlane->getPositionY() + 100, menu->centerPlane->getPositionY()) << "one formation";

        engine::MenuItem* best = nullptr;
        engine::Sprite* title = nullptr;
        for (const auto& ch : menu->getChildren()) {
            // Looks through every menu on the layer: BEST BATTLES is not among the five buttons of
            // the main one.
            if (auto* m = dynamic_cast<engine::Menu*>(ch.get()))
                for (engine::MenuItem* i : m->getItems())
                    if (i->getNormalImageName() == "btnbest1.png") best = i;
            if (auto* sp = dynamic_cast<engine::Sprite*>(ch.get()); sp && sp->getSourceName() == "logoWord.png")
                title = sp;
        }
        ASSERT_TRUE(best && title);
        // Its top no higher than the title's lower edge; touching is allowed.
        EXPECT_LE(best->getBoundingBox().getMaxY(), title->getBoundingBox().getMinY())
            << "BEST BATTLES under the title";
        EXPECT_GE(best->getBoundingBox().getMinY(), menu->centerPlane->getBoundingBox().getMaxY())
            << "BEST BATTLES above the formation";

        std::vector<engine::Rect> others = {title->getBoundingBox(), best->getBoundingBox(),
                                            menu->centerPlane->getBoundingBox(), menu->leftPlane->getBoundingBox(),
                                            menu->rightPlane->getBoundingBox()};
        // The main menu's five buttons join the title, BEST BATTLES and the planes as things the
        // labels may not cover.
        for (engine::MenuItem* i : menu->menu->getItems()) others.push_back(i->getBoundingBox());
        for (int tag : {WelcomeLayer::kClassicBestTag, WelcomeLayer::kTimedBestTag}) {
            engine::Node* label = menu->getChildByTag(tag);
            // Both labels must exist, since the record written above has a best in each mode.
            ASSERT_NE(label, nullptr);
            // The value with its caption above it.
            engine::Rect box = label->getBoundingBox();
            // A box grows upwards from its lower left corner, so this takes in the caption: a
            // value 20 high is checked as 38.
            box.size.height *= 1.9f;
            EXPECT_TRUE(box.getMinX() >= 0 && box.getMaxX() <= W && box.getMinY() >= 0 && box.getMaxY() <= H);
            for (const engine::Rect& r : others) EXPECT_FALSE(box.intersectsRect(r)) << "tag " << tag;
        }
    }
}

// After a timed battle the menu's BEST BATTLES opens the timed battles' list; after a classic one
// the classic list.
TEST_F(WelcomeLayerTest, BestBattlesOpensTheListOfTheModePlayedLast) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The third argument is the mode played last, set before the menu is built.
        apptest::resetGameData(true, true, mode);
        HeadlessHost fresh{apptest::config()};
        fresh.stage().runWithScene(WelcomeLayer::scene());
        fresh.step(1);
        WelcomeLayer* menu = apptest::runningLayer<WelcomeLayer>(fresh.stage());
        ASSERT_NE(menu, nullptr);
        engine::MenuItem* best = nullptr;
        for (const auto& ch : menu->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(ch.get()))
                for (engine::MenuItem* i : m->getItems())
                    if (i->getNormalImageName() == "btnbest1.png") best = i;
        ASSERT_NE(best, nullptr);
        fresh.tap(worldOf(best));
        BattleHistoryLayer* list = nullptr;
        // Steps until the list itself is running, as the helper gives null during a transition;
        // after 60 frames it gives up and the check below fails.
        for (int i = 0; i < 60 && !list; ++i) {
            fresh.step(1);
            list = apptest::runningLayer<BattleHistoryLayer>(fresh.stage());
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->mode, mode);
    }
}

}  // namespace
