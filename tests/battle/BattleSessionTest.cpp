// The battle's session: what it keeps at the battle's end and what the results panel then says
// (only what was kept is claimed), the cues it asks of the host, and its two generators (what only
// shows never changes the battle).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/BattleSession.h"
#include "battle/MainScene.h"
#include "battlefield/EnemyLayer.h"
#include "battlefield/GameData.h"
#include "engine/Label.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"
#include "support/GameTestSupport.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A directory whose replacing writes fail as on a full disk (the record, written by SQLite itself,
// is not affected).
class FullDisk : public engine::DirectoryStorage {
public:
    using DirectoryStorage::DirectoryStorage;
    bool writeAtomically(const std::string&, const std::string&) override {
        failure_ = "the disk is full";
        return false;
    }
};

// A classic battle started with a session of its own, on a host of its own.
struct Fight {
    explicit Fight(bool effects, engine::Storage* storage = nullptr, const std::string& dir = "")
        : host(config(effects, storage, dir)) {
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        session = BattleSession::play(0);
        scene = session->scene();
        battle = gametest::childOf<MainScene>(scene);
        host.stage().runWithScene(scene);
        host.step(2);
    }
    static platform::headless::HeadlessConfig config(bool effects, engine::Storage* storage, const std::string& dir) {
        gametest::resetGameData(false, effects, 0);
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        c.storage = storage;
        c.dataDir = dir;
        return c;
    }
    // The 8-s check's way to the end.
    GameoverLayer* end() {
        battle->GameOver();
        host.step(1);
        return gametest::childOf<GameoverLayer>(battle);
    }
    std::string replayFile() { return host.stage().getStorage().getPath() + BattleSession::lastReplayFile(0); }
    std::string notKept(GameoverLayer* panel) const {
        auto* line = panel ? dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kNotKeptTag)) : nullptr;
        return line ? line->getString() : std::string();
    }

    platform::headless::HeadlessHost host;
    engine::Ref<BattleSession> session;
    engine::Ref<engine::Scene> scene;
    MainScene* battle = nullptr;
};

// Everything kept: the record, the row, the file (this battle's, offered to the player once), and
// nothing said of a loss.
TEST(BattleSessionEnd, KeepsTheRecordTheRowAndTheFileAndSaysNothingOfALoss) {
    Fight f(false);
    f.battle->score = 42;
    GameoverLayer* panel = f.end();
    ASSERT_NE(panel, nullptr);
    const BattleOutcome& o = f.session->outcome();
    EXPECT_TRUE(o.resultSaved);
    EXPECT_EQ(o.best, 42);
    EXPECT_TRUE(o.newBest);
    EXPECT_TRUE(o.listed) << o.listProblem;
    EXPECT_TRUE(o.replayKept) << o.replayProblem;
    EXPECT_EQ(o.replayPath, f.replayFile());
    ReplayRead file = decodeReplay(readAll(f.replayFile()));
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.replay, f.session->replay());
    EXPECT_EQ(file.replay.result, 42);
    ASSERT_EQ(f.host.offeredFiles().size(), 1u);
    EXPECT_EQ(f.host.offeredFiles()[0].rfind(f.replayFile() + " as zorvane-classic-", 0), 0u);
    ASSERT_EQ(BattleStore::best(0).size(), 1u);
    EXPECT_EQ(BattleStore::best(0)[0].result, 42);
    EXPECT_EQ(f.notKept(panel), "");
    // The end runs once: a second call keeps nothing more.
    f.session->finish(99, 10);
    EXPECT_EQ(BattleStore::best(0).size(), 1u);
    EXPECT_EQ(f.host.offeredFiles().size(), 1u);
}

// A replay file that cannot be written (a directory in its place, a full disk) is never claimed:
// the panel says so in a few words, the host is offered nothing, and the file there (the previous
// battle's) is left as it was.
TEST(BattleSessionEnd, AReplayFileNotWrittenIsSaidAndNeverOffered) {
    struct Case {
        const char* what;
        bool full;
        const char* says;
    };
    for (const Case c : {Case{"a directory in its place", false, "Replay not saved: "},
                         Case{"the disk is full", true, "Replay not saved: the disk is full"}}) {
        SCOPED_TRACE(c.what);
        char dirTemplate[] = "/tmp/zorvane-session-XXXXXX";
        const std::string dir = std::string(mkdtemp(dirTemplate)) + "/";
        const std::string file = dir + BattleSession::lastReplayFile(0);
        if (c.full) {
            std::ofstream(file, std::ios::binary) << "the previous battle";
        } else {
            ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
        }
        FullDisk full(dir);
        Fight f(false, c.full ? &full : nullptr, dir);
        GameoverLayer* panel = f.end();
        ASSERT_NE(panel, nullptr);
        const BattleOutcome& o = f.session->outcome();
        EXPECT_FALSE(o.replayKept);
        EXPECT_FALSE(o.replayProblem.empty());
        EXPECT_TRUE(o.replayPath.empty());
        EXPECT_TRUE(f.host.offeredFiles().empty());
        EXPECT_EQ(f.notKept(panel).rfind(c.says, 0), 0u) << f.notKept(panel);
        EXPECT_EQ(f.notKept(panel).find("saved:", 20), std::string::npos) << "only the replay failed";
        EXPECT_TRUE(o.resultSaved);
        EXPECT_TRUE(o.listed);
        if (c.full) {
            EXPECT_EQ(readAll(file), "the previous battle");
        }
        std::remove((dir + "userInfo.db").c_str());
    }
}

// The record held by another program: neither the result nor the row is kept, and the panel says
// both, while the replay file is still written.
TEST(BattleSessionEnd, AHeldRecordKeepsNeitherResultNorRowAndThePanelSaysBoth) {
    Fight f(false);
    f.battle->score = 8;
    {
        // The record as the menu leaves it, then held.
        DBUtil::initDB(userInfoPath().c_str());
        DBUtil::makeRecordWhole();
        DBUtil::closeDB();
        gametest::RecordHeld other(userInfoPath());
        ASSERT_TRUE(other.held());
        GameoverLayer* panel = f.end();
        ASSERT_NE(panel, nullptr);
        const BattleOutcome& o = f.session->outcome();
        EXPECT_FALSE(o.resultSaved);
        EXPECT_FALSE(o.listed);
        EXPECT_FALSE(o.listProblem.empty());
        EXPECT_TRUE(o.replayKept);
        EXPECT_NE(panel->getChildByTag(GameoverLayer::kNotSavedTag), nullptr);
        EXPECT_NE(f.notKept(panel).find("Not in BEST BATTLES: "), std::string::npos) << f.notKept(panel);
        EXPECT_EQ(f.notKept(panel).find("Replay not saved"), std::string::npos) << f.notKept(panel);
    }
    EXPECT_TRUE(BattleStore::best(0).empty());
}

// The host feels the plane destroyed (250 ms) and each bomb (120 ms), only with the effects on.
TEST(BattleSessionCues, ThePlaneDestroyedAndEachBombVibrateOnlyWithTheEffectsOn) {
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        Fight f(effects);
        f.battle->GameStop();
        f.battle->bigBoomCount = 2;
        f.battle->menuBigBoomCallback(nullptr);
        f.battle->menuBigBoomCallback(nullptr);
        // A big enemy over the plane.
        auto enemy = Enemy::create();
        enemy->bindSprite(engine::Sprite::create("diji3_1.png"), 50);
        enemy->setPosition(f.battle->planeLayer->getPlayerPlane()->getPosition());
        f.battle->enemyLayer->addChild(enemy, 0);
        f.battle->enemyLayer->enemies3.pushBack(enemy);
        f.battle->update(0);
        ASSERT_FALSE(f.battle->planeLayer->isAlive);
        f.battle->update(0);
        const std::vector<int> want = effects ? std::vector<int>{120, 120, 250} : std::vector<int>{};
        EXPECT_EQ(f.host.vibrations(), want);
        EXPECT_EQ(f.session->outcome().bombsUsed, 2);
    }
}

// Two battles of one seed, the second without the bonus stars a kill releases (as if a cosmetic
// change took them away): every state check is the same.
TEST(BattleSessionGenerators, WhatOnlyShowsNeverChangesTheBattle) {
    struct Run {
        std::vector<ReplayCheck> checks;
        size_t stars = 0;
    };
    auto fight = [](bool stars) {
        engine::gameRandom().seed(5);
        Fight f(false);
        // The stars are the classic battle's alone.
        if (!stars) GameData::Inst()->gameMode = 1;
        Run run;
        for (int i = 0; i < 3600 && f.battle->planeLayer->isAlive; ++i) {
            f.host.step(1);
            run.stars += f.battle->enemyLayer->stars.size();
        }
        run.checks = f.session->replay().checks;
        return run;
    };
    const Run shown = fight(true), none = fight(false);
    ASSERT_GT(shown.checks.size(), 5u);
    ASSERT_GT(shown.stars, 0u) << "no enemy was destroyed";
    EXPECT_EQ(none.stars, 0u);
    EXPECT_EQ(shown.checks, none.checks);
}

}  // namespace
