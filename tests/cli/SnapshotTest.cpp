// Snapshots and the scene probe read the game's own objects: a battle built in-process, its fields
// changed directly, must show up as they are held; an overlay hides the buttons below it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/GameData.h"
#include "battle/MainScene.h"
#include "cli/Autopilot.h"
#include "cli/SceneProbe.h"
#include "cli/Snapshot.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "scenarios/JsonLite.h"

namespace {

// Gives each test a headless host with a battle that has run 30 frames. The battle pointer does
// not own its object; the running scene keeps it alive.
class CliSnapshot : public ::testing::Test {
protected:
    CliSnapshot() : host(config()) {}
    // Static because it is called while host is being constructed, before the fixture is complete.
    static platform::headless::HeadlessConfig config() {
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        return c;
    }
    void SetUp() override {
        // GameData is one object for the whole process, so settings left by an earlier test are
        // put back before the battle is built.
        GameData::Inst()->resetSpeed();
        GameData::Inst()->gameMode = 0;
        GameData::Inst()->effectOn = true;
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        auto scene = MainScene::scene();
        host.stage().runWithScene(scene);
        host.step(30);
        // The battle layer must be the scene's first child; otherwise the cast gives null and the
        // assertion below keeps the test body from running.
        battle = dynamic_cast<MainScene*>(scene->getChildren().front().get());
        ASSERT_NE(battle, nullptr);
    }
    // Parses the snapshot's text back, so the checks see what a reader of the output would see.
    jsonlite::Value capture(Snapshot& s, const std::string& label) { return jsonlite::parse(s.capture(label)); }

    platform::headless::HeadlessHost host;
    MainScene* battle = nullptr;
};

TEST_F(CliSnapshot, BattleFieldsAreWhatTheObjectsHold) {
    Snapshot snap(host.stage(), host.audio());
    // The score field gets 1234 while the label below gets 77, so the checks can tell whether each
    // was read from its own object.
    battle->score = 1234;
    battle->bigBoomCount = 2;
    battle->updateBigBoomItem(1);
    battle->updateBigBoomItem(2);
    battle->controlLayer->updateScore(77);
    // Both numbers are exact in a float and have few decimals, so they survive the trip through
    // text unchanged.
    battle->planeLayer->getPlayerPlane()->setPosition(123.25f, 200.5f);

    auto v = capture(snap, "x");
    EXPECT_EQ(v["label"].s, "x");
    EXPECT_EQ(v["scene"].s, "MainScene");
    EXPECT_EQ(v["frame"].i(), 30);
    const auto& b = v["battle"];
    EXPECT_EQ(b["score"].i(), 1234);
    EXPECT_EQ(b["bigBoomCount"].i(), 2);
    EXPECT_EQ(b["hud"].s, "77");
    EXPECT_TRUE(b["bombButton"].b);
    EXPECT_EQ(b["bombLabel"].s, "2");
    EXPECT_DOUBLE_EQ(b["plane"]["x"].n, 123.25);
    EXPECT_DOUBLE_EQ(b["plane"]["y"].n, 200.5);
    EXPECT_EQ(b["bullets"].i(), static_cast<int>(battle->bulletLayer->bullets.size()));
    EXPECT_EQ(b["enemies1"].i(), static_cast<int>(battle->enemyLayer->enemies1.size()));
    bool bomb = false;
    // Searched by image, so the test does not depend on where the bomb button stands in the list.
    for (const auto& btn : v["buttons"].a) bomb = bomb || btn["image"].s == "boom.png";
    EXPECT_TRUE(bomb);

    // Audio calls and log lines are those since the previous snapshot.
    engine::log("from the test");
    host.audio().playEffect("sound/button.mp3", false, 1, 0, 1);
    // Exactly one line and one sound: whatever came before the first snapshot must not be reported
    // again, and the third snapshot, with nothing in between, must be empty.
    auto w = capture(snap, "y");
    ASSERT_EQ(w["log"].size(), 1u);
    EXPECT_EQ(w["log"][0].s, "from the test");
    ASSERT_EQ(w["audio"]["played"].size(), 1u);
    EXPECT_EQ(w["audio"]["played"][0]["file"].s, "sound/button.mp3");
    auto z = capture(snap, "z");
    EXPECT_EQ(z["log"].size(), 0u);
    EXPECT_EQ(z["audio"]["played"].size(), 0u);
}

TEST_F(CliSnapshot, DataDirectoryInLogLinesIsWrittenAsData) {
    Snapshot snap(host.stage(), host.audio());
    snap.setDataDir(host.dataDir());
    // Drops the lines logged during set-up, so that only the one written next is captured.
    engine::Log::take();
    engine::log("cannot open '%suserInfo.db'", host.stage().getFileUtils().getWritablePath().c_str());
    auto v = capture(snap, "");
    ASSERT_EQ(v["log"].size(), 1u);
    EXPECT_EQ(v["log"][0].s, "cannot open '$DATA/userInfo.db'");
}

TEST_F(CliSnapshot, ResultsPanelHidesTheButtonsBelowIt) {
    auto panel = GameoverLayer::create(5);
    ASSERT_TRUE(panel);
    battle->addChild(panel, 100);
    host.step(1);
    Snapshot snap(host.stage(), host.audio());
    auto v = capture(snap, "");
    ASSERT_EQ(v["overlays"].size(), 1u);
    EXPECT_EQ(v["overlays"][0].s, "GameoverLayer");
    // MENU and SHARE, then RETRY (with WATCH before it once a battle was recorded in this process).
    ASSERT_GE(v["buttons"].size(), 3u);
    EXPECT_EQ(v["buttons"][0]["image"].s, "btnback1.png");
    EXPECT_EQ(v["buttons"][1]["image"].s, "showshare1.png");
    // RETRY is looked up from the end because WATCH may or may not stand before it.
    EXPECT_EQ(v["buttons"][v["buttons"].size() - 1]["image"].s, "btnretry1.png");
    EXPECT_EQ(v["results"]["value"].i(), 5);
    // Only the sum is checked, not how the stars divide into lit and dark.
    EXPECT_EQ(v["results"]["litStars"].i() + v["results"]["darkStars"].i(), 5);
    // The button's reported centre is where a tap reaches it.
    SceneProbe::Button back;
    ASSERT_TRUE(SceneProbe::findButton(host.stage(), "btnback1.png", back));
    EXPECT_TRUE(back.rect.containsPoint(back.centre()));
    // The pause button belongs to the battle under the panel, so the probe must not find it.
    EXPECT_FALSE(SceneProbe::findButton(host.stage(), "presspause.png", back));
}

// The autopilot only ever moves its finger in small steps and keeps it on the plane.
TEST_F(CliSnapshot, AutopilotSteersInSmallStepsOnThePlane) {
    Autopilot pilot;
    engine::Vec2 last = battle->planeLayer->getPlayerPlane()->getPosition();
    float moved = 0;
    for (int i = 0; i < 1500 && battle->planeLayer->isAlive; ++i) {
        // The pilot acts before the frame and the plane's position is read after it, so each
        // difference covers one frame's steering.
        pilot.beforeFrame(host.runner());
        host.step(1);
        // A plane lost in this very frame is not measured.
        if (!battle->planeLayer->isAlive) break;
        engine::Vec2 p = battle->planeLayer->getPlayerPlane()->getPosition();
        if (i > 120) {  // after the entry flight, which the plane's own actions drive
            // The extra 0.01 allows for float rounding; only sideways movement is checked.
            EXPECT_LE(std::fabs(p.x - last.x), Autopilot::kMaxStep + 0.01f) << "frame " << i;
            moved += std::fabs(p.x - last.x);
        }
        // Updated during the entry flight too, so the first measured frame, 121, is compared with
        // frame 120.
        last = p;
    }
    // A pilot that never moved would pass the step limit, so some movement is required as well.
    EXPECT_GT(moved, 0.f);
}

}  // namespace
