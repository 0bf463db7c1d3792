// Snapshots and the scene probe read the game's own objects: a battle built in-process, its fields
// changed directly, must show up as they are held; an overlay hides the buttons below it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "play/Autopilot.h"
#include "play/SceneProbe.h"
#include "play/Snapshot.h"
#include "scenarios/ZorvaneRun.h"

namespace {

// Runs a real battle on a headless host in the test's own process, so a test can write to the
// battle's objects and read the snapshot of them with no file or child process between.
class CliSnapshot : public ::testing::Test {
protected:
    CliSnapshot() : host(config()) {}
    static platform::headless::HeadlessConfig config() {
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        return c;
    }
    // GameData is one object for the whole process, so speed, mode and effects are set again
    // before each test rather than left as the last one had them. The 30 frames stepped here are
    // the frame number the first test expects.
    void SetUp() override {
        GameData::Inst()->resetSpeed();
        GameData::Inst()->gameMode = 0;
        GameData::Inst()->effectOn = true;
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        auto scene = MainScene::scene();
        host.stage().runWithScene(scene);
        host.step(30);
        // The battle layer is the first child of the scene that MainScene::scene() returns. The
        // cast gives null if something else stands there, and the assert stops the test before a
        // null battle is used.
        battle = dynamic_cast<MainScene*>(scene->getChildren().front().get());
        ASSERT_NE(battle, nullptr);
    }
    nlohmann::json capture(Snapshot& s, const std::string& label) { return nlohmann::json::parse(s.capture(label)); }

    platform::headless::HeadlessHost host;
    MainScene* battle = nullptr;
};

TEST_F(CliSnapshot, BattleFieldsAreWhatTheObjectsHold) {
    Snapshot snap(host.stage(), host.audio());
    // The score field and the score label get different values, 1234 and 77, so a snapshot that
    // filled one from the other would fail.
    battle->score = 1234;
    battle->bigBoomCount = 2;
    battle->updateBigBoomItem(1);
    battle->updateBigBoomItem(2);
    battle->controlLayer->updateScore(77);
    // Both numbers are exact in binary (a quarter and a half), so they pass from float to double
    // and through the JSON text without rounding and can be compared as doubles.
    battle->planeLayer->getPlayerPlane()->setPosition(123.25f, 200.5f);

    auto v = capture(snap, "x");
    EXPECT_EQ(v.at("label").get<std::string>(), "x");
    EXPECT_EQ(v.at("scene").get<std::string>(), "MainScene");
    // No frame is stepped after the fields change: the snapshot reads the objects as they stand,
    // not as the last frame left them.
    EXPECT_EQ(v.at("frame").get<int>(), 30);
    const auto& b = v.at("battle");
    EXPECT_EQ(b.at("score").get<int>(), 1234);
    EXPECT_EQ(b.at("bigBoomCount").get<int>(), 2);
    EXPECT_EQ(b.at("hud").get<std::string>(), "77");
    EXPECT_TRUE(b.at("bombButton").get<bool>());
    EXPECT_EQ(b.at("bombLabel").get<std::string>(), "2");
    EXPECT_DOUBLE_EQ(b.at("plane").at("x").get<double>(), 123.25);
    EXPECT_DOUBLE_EQ(b.at("plane").at("y").get<double>(), 200.5);
    EXPECT_EQ(b.at("bullets").get<int>(), static_cast<int>(battle->bulletLayer->bullets.size()));
    EXPECT_EQ(b.at("enemies1").get<int>(), static_cast<int>(battle->enemyLayer->enemies1.size()));
    bool bomb = false;
    for (const auto& btn : zorvane_test::arrayOf(v.at("buttons")))
        bomb = bomb || btn.at("image").get<std::string>() == "boom.png";
    EXPECT_TRUE(bomb);

    // Audio calls and log lines are those since the previous snapshot.
    engine::log("from the test");
    // The capture of "x" already took what start-up logged and played, and no frame runs in
    // between, so "y" holds exactly this one line and this one sound. "z" then finds nothing,
    // because "y" took them.
    host.audio().playEffect("sound/button.mp3", false, 1, 0, 1);
    auto w = capture(snap, "y");
    ASSERT_EQ(w.at("log").size(), 1u);
    EXPECT_EQ(w.at("log").at(0).get<std::string>(), "from the test");
    ASSERT_EQ(w.at("audio").at("played").size(), 1u);
    EXPECT_EQ(w.at("audio").at("played").at(0).at("file").get<std::string>(), "sound/button.mp3");
    auto z = capture(snap, "z");
    EXPECT_EQ(z.at("log").size(), 0u);
    EXPECT_EQ(z.at("audio").at("played").size(), 0u);
}

TEST_F(CliSnapshot, DataDirectoryInLogLinesIsWrittenAsData) {
    Snapshot snap(host.stage(), host.audio());
    snap.setDataDir(host.dataDir());
    // Drops the lines logged while the host and battle started, leaving just the one below to be
    // counted.
    engine::Log::take();
    // The format has no slash before the file name, so the writable path has to bring its own. The
    // expected "$DATA/userInfo.db" shows that the directory alone is replaced and the slash stays.
    engine::log("cannot open '%suserInfo.db'", host.stage().getFileUtils().getWritablePath().c_str());
    auto v = capture(snap, "");
    ASSERT_EQ(v.at("log").size(), 1u);
    EXPECT_EQ(v.at("log").at(0).get<std::string>(), "cannot open '$DATA/userInfo.db'");
}

TEST_F(CliSnapshot, ResultsPanelHidesTheButtonsBelowIt) {
    BattleOutcome outcome;
    outcome.result = 5;
    outcome.resultSaved = true;
    outcome.best = 10;
    auto panel = GameoverLayer::create(outcome);
    ASSERT_TRUE(panel);
    battle->addChild(panel, 100);
    host.step(1);
    Snapshot snap(host.stage(), host.audio());
    auto v = capture(snap, "");
    ASSERT_EQ(v.at("overlays").size(), 1u);
    EXPECT_EQ(v.at("overlays").at(0).get<std::string>(), "GameoverLayer");
    // MENU and SHARE, then RETRY (with WATCH before it once a battle was recorded in this process).
    const auto& buttons = v.at("buttons");
    // RETRY is looked up from the end because WATCH may stand before it: it is at index 2 of three
    // buttons, or 3 of four.
    ASSERT_GE(buttons.size(), 3u);
    EXPECT_EQ(buttons.at(0).at("image").get<std::string>(), "btnback1.png");
    EXPECT_EQ(buttons.at(1).at("image").get<std::string>(), "showshare1.png");
    EXPECT_EQ(buttons.at(buttons.size() - 1).at("image").get<std::string>(), "btnretry1.png");
    EXPECT_EQ(v.at("results").at("value").get<int>(), 5);
    // This 5 is the number of stars, not the result above. Only the sum is checked, so the test
    // does not depend on how many a result lights.
    EXPECT_EQ(v.at("results").at("litStars").get<int>() + v.at("results").at("darkStars").get<int>(), 5);
    // The button's reported centre is where a tap reaches it.
    SceneProbe::Button back;
    ASSERT_TRUE(SceneProbe::findButton(host.stage(), "btnback1.png", back));
    EXPECT_TRUE(back.rect.containsPoint(back.centre()));
    // The battle's pause button lies under the panel, so the probe must not find it.
    EXPECT_FALSE(SceneProbe::findButton(host.stage(), "presspause.png", back));
}

// The autopilot only ever moves its finger in small steps and keeps it on the plane.
TEST_F(CliSnapshot, AutopilotSteersInSmallStepsOnThePlane) {
    Autopilot pilot;
    engine::Vec2 last = battle->planeLayer->getPlayerPlane()->getPosition();
    float moved = 0;
    for (int i = 0; i < 1500 && battle->planeLayer->isAlive; ++i) {
        // The pilot acts before the step, so its move belongs to the frame whose change in
        // position is measured below.
        pilot.beforeFrame(host.runner());
        host.step(1);
        // The step itself can destroy the plane. Its position is then no longer the pilot's doing
        // and is not compared.
        if (!battle->planeLayer->isAlive) break;
        engine::Vec2 p = battle->planeLayer->getPlayerPlane()->getPosition();
        if (i > 120) {  // after the entry flight, which the plane's own actions drive
            EXPECT_LE(std::fabs(p.x - last.x), Autopilot::kMaxStep + 0.01f) << "frame " << i;
            moved += std::fabs(p.x - last.x);
        }
        // Kept up to date during the entry flight as well, so the first comparison, at frame 121,
        // is with frame 120 and not with the place the plane started from.
        last = p;
    }
    // A pilot that never moved would pass every step limit above, as would a battle lost before
    // frame 121. Some sideways travel must have been measured.
    EXPECT_GT(moved, 0.f);
}

}  // namespace
