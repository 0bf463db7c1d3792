// The battle's session: what it keeps at the battle's end and what the results panel then says
// (only what was kept is claimed), the cues it asks of the host, and its two generators (what only
// shows never changes the battle).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "battle/BattleSession.h"
#include "battle/ControlLayer.h"
#include "battle/PaceLine.h"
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
    explicit Fight(bool effects, engine::Storage* storage = nullptr, const std::string& dir = "", int32_t day = 0)
        : host(config(effects, storage, dir)) {
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        session = day ? BattleSession::playDay(day) : BattleSession::play(0);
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

// The record held by another program: neither the result nor the row nor a medal is kept, and the
// panel says so, while the replay file is still written.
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
        f.session->killed(3);  // a medal earned, to be stored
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
        EXPECT_TRUE(o.firstMedals.empty());
        auto* medals = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kMedalsTag));
        ASSERT_NE(medals, nullptr);
        EXPECT_EQ(medals->getString().rfind("Medals not kept: ", 0), 0u) << medals->getString();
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

std::string freshDir() {
    char dirTemplate[] = "/tmp/zorvane-race-XXXXXX";
    return std::string(mkdtemp(dirTemplate)) + "/";
}

// A battle of `seed` fought for `frames` (or until the plane is lost) and ended, in `dir`: at each
// frame, the score as the frame began, and the lead on the best the session raced then.
struct Fought {
    std::map<uint32_t, int32_t> scores, leads;
    BattleOutcome outcome;
};
Fought foughtAndEnded(const std::string& dir, uint32_t seed, int frames) {
    engine::gameRandom().seed(seed);
    Fight f(false, nullptr, dir);
    Fought out;
    for (int i = 0; i < frames && f.battle->planeLayer->isAlive; ++i) {
        const int32_t before = f.battle->score;
        f.host.step(1);
        out.scores[f.battle->battleFrame()] = before;
        if (f.session->racing()) out.leads[f.battle->battleFrame()] = f.session->lead();
    }
    f.end();
    out.outcome = f.session->outcome();
    return out;
}

// The race against the best battle kept: a battle of the best's very seed (no touches: the same
// battle) is level with it at every frame; one of another seed leads it at each frame by exactly the
// difference of the two scores at that frame, and the panel says how long it was ahead and behind.
TEST(BattleRace, TheLeadAtEachFrameIsTheDifferenceFromTheBestAtThatFrame) {
    const std::string dir = freshDir();
    const Fought best = foughtAndEnded(dir, 7, 2400);
    ASSERT_FALSE(best.outcome.raced) << "nothing to race in an empty record";
    ASSERT_GT(best.scores.rbegin()->second, 0) << "the best destroyed nothing";

    const Fought same = foughtAndEnded(dir, 7, 2400);
    EXPECT_TRUE(same.outcome.raced);
    ASSERT_EQ(same.leads.size(), same.scores.size());
    for (const auto& [frame, lead] : same.leads) ASSERT_EQ(lead, 0) << "frame " << frame;
    EXPECT_EQ(same.outcome.aheadFrames + same.outcome.behindFrames, 0u);
    EXPECT_EQ(GameoverLayer::paceSummary(same.outcome), "Level with your best all the way");

    const Fought other = foughtAndEnded(dir, 99, 3000);
    uint32_t ahead = 0, behind = 0;
    for (const auto& [frame, lead] : other.leads) {
        auto theirs = best.scores.upper_bound(frame);
        const int32_t value = theirs == best.scores.begin() ? 0 : std::prev(theirs)->second;
        ASSERT_EQ(lead, other.scores.at(frame) - value) << "frame " << frame;
        ahead += lead > 0;
        behind += lead < 0;
    }
    EXPECT_GT(ahead + behind, 0u) << "two seeds, one race throughout";
    EXPECT_EQ(other.outcome.aheadFrames, ahead);
    EXPECT_EQ(other.outcome.behindFrames, behind);
    std::remove((dir + "userInfo.db").c_str());
}

// The pace line shows in the HUD while a best is raced, and not when the player switched it off.
TEST(BattleRace, TheHudLineShowsTheLeadUnlessSwitchedOff) {
    const std::string dir = freshDir();
    foughtAndEnded(dir, 7, 600);
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "switched off" : "shown");
        engine::gameRandom().seed(7);
        GameData::Inst()->paceHidden = hidden;
        Fight f(false, nullptr, dir);
        f.host.step(30);
        ASSERT_TRUE(f.session->racing());
        auto* line = dynamic_cast<engine::TextLabel*>(f.battle->controlLayer->getChildByTag(ControlLayer::kPaceTag));
        if (hidden) {
            EXPECT_EQ(line, nullptr);
        } else {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getString(), "level with your best");
        }
    }
    GameData::Inst()->paceHidden = false;
    std::remove((dir + "userInfo.db").c_str());
}

TEST(BattleRace, PaceLinesKeepEveryChangeAndRefuseDamagedBytes) {
    PaceLine line;
    line.record(0, 0);
    line.record(5, 10);
    line.record(5, 20);  // a second value in one frame: the last counts
    line.record(6, 20);
    line.record(9, -3);
    line.record(4, 99);  // back in time: ignored
    const std::vector<PacePoint> want = {{5, 20}, {9, -3}};
    EXPECT_EQ(line.points(), want);
    for (auto [frame, value] : std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {4, 0}, {5, 20}, {8, 20}, {9, -3}, {100000, -3}})
        EXPECT_EQ(line.valueAt(frame), value) << "frame " << frame;
    EXPECT_EQ(PaceLine::decode(line.encode()).points(), want);
    EXPECT_TRUE(PaceLine::decode("\x80").empty()) << "cut in a number";
    EXPECT_TRUE(PaceLine::decode(std::string("\x05\x02\x00\x02", 4)).empty()) << "two changes in one frame";
    EXPECT_EQ(paceText(12), "+12 on your best");
    EXPECT_EQ(paceText(-3), "-3 on your best");
}

// Each medal's condition, at its edge.
TEST(BattleMedals, EachFeatIsEarnedAtItsEdgeAndNotBelow) {
    struct Case {
        const char* what;
        int big, mostOnOneBomb, bombs;
        uint32_t frames;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a short battle", 0, 0, 1, 100, {}},
        {"a big enemy downed", 1, 0, 1, 100, {"bigEnemy"}},
        {"nine in one bomb", 0, 9, 1, 100, {}},
        {"ten in one bomb", 0, 10, 1, 100, {"tenInABomb"}},
        {"a frame short of five minutes", 0, 0, 1, 5 * 3600 - 1, {}},
        {"five minutes", 0, 0, 1, 5 * 3600, {"fiveMinutes"}},
        {"no bomb, under a minute", 0, 0, 0, 3599, {}},
        {"no bomb for a minute", 0, 0, 0, 3600, {"noBomb"}},
        {"all", 2, 12, 0, 5 * 3600, {"bigEnemy", "tenInABomb", "fiveMinutes", "noBomb"}},
    };
    for (const Case& c : cases) {
        BattleOutcome o;
        o.kills[3] = c.big;
        o.bombsUsed = c.bombs;
        o.frames = c.frames;
        EXPECT_EQ(BattleSession::medalsOf(o, c.mostOnOneBomb), c.want) << c.what;
    }
}

// A medal is stored at the battle's end and shown the first time only; a bomb on ten enemies counts
// them as the bomb destroys them; a replay of the battle earns and stores nothing.
TEST(BattleMedals, StoredOnceShownTheFirstTimeAndNeverByAReplay) {
    const std::string dir = freshDir();
    Replay played;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first" : "again");
        Fight f(false, nullptr, dir);
        f.battle->GameStop();
        for (int i = 0; i < 10; ++i) {
            auto enemy = Enemy::create();
            enemy->bindSprite(engine::Sprite::create("diji1.png"), 1);
            enemy->setPosition(100 + 30 * i, 700);
            f.battle->enemyLayer->addChild(enemy, 0);
            f.battle->enemyLayer->enemies1.pushBack(enemy);
        }
        f.battle->bigBoomCount = 1;
        f.battle->menuBigBoomCallback(nullptr);
        GameoverLayer* panel = f.end();
        ASSERT_NE(panel, nullptr);
        auto* line = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kMedalsTag));
        if (round == 0) {
            EXPECT_EQ(f.session->outcome().firstMedals, std::vector<std::string>{"tenInABomb"});
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getString(), "New medal: TEN IN ONE BOMB");
        } else {
            EXPECT_TRUE(f.session->outcome().firstMedals.empty());
            EXPECT_EQ(line, nullptr);
        }
        played = f.session->replay();
        EXPECT_EQ(BattleStore::medals(), std::vector<std::string>{"tenInABomb"});
    }
    std::remove((dir + "userInfo.db").c_str());
    {
        Fight f(false, nullptr, dir);
        engine::Ref<BattleSession> watched = BattleSession::watch(played);
        ASSERT_NE(watched.get(), nullptr);
        watched->finish(500, 5 * 3600);
        EXPECT_TRUE(watched->outcome().firstMedals.empty());
        struct stat st {};
        EXPECT_NE(stat((dir + "userInfo.db").c_str(), &st), 0) << "a replay made no record";
    }
}

// The battle of the day: one seed a date, the same on every copy; the date is the UTC calendar's,
// whatever the local time zone says.
TEST(BattleOfTheDay, OneSeedADateByTheUtcCalendar) {
    EXPECT_EQ(BattleSession::daySeed(20270104), BattleSession::daySeed(20270104));
    EXPECT_EQ(BattleSession::daySeed(20270104), 7255032u) << "the seed of a date never changes";
    EXPECT_NE(BattleSession::daySeed(20270104), BattleSession::daySeed(20270105));
    const char* zone = std::getenv("TZ");
    const std::string was = zone ? zone : "";
    // 2027-01-04 23:59:59 UTC, and the second after it; fourteen hours ahead it is already the 5th
    // locally, ten behind still the 4th at the second after.
    const int64_t lastSecond = 1799107199;
    for (const char* tz : {"UTC0", "KIR-14", "HST10"}) {
        setenv("TZ", tz, 1);
        tzset();
        EXPECT_EQ(BattleSession::dayOf(lastSecond), 20270104) << tz;
        EXPECT_EQ(BattleSession::dayOf(lastSecond + 1), 20270105) << tz;
        EXPECT_EQ(BattleSession::dayOf(lastSecond - 12 * 3600), 20270104) << tz;
    }
    if (zone) setenv("TZ", was.c_str(), 1); else unsetenv("TZ");
    tzset();
    GameData::Inst()->fixedDay = 20261225;
    EXPECT_EQ(BattleSession::today(), 20261225);
    GameData::Inst()->fixedDay = 0;
    EXPECT_EQ(BattleSession::today(), BattleSession::dayOf(std::time(nullptr)));
    EXPECT_EQ(BattleSession::dayText(20270104), "2027-01-04");
}

// The day's battle is a classic battle on the day's seed, kept in a list of its own for that day
// (never the classic best's), named by its day, and watched as any other; a file that claims a day
// it was not played on is refused.
TEST(BattleOfTheDay, KeptForItsDayAndWatchedAsAnyOther) {
    const std::string dir = freshDir();
    Fight f(false, nullptr, dir, 20270104);
    EXPECT_EQ(f.session->seed(), BattleSession::daySeed(20270104));
    f.battle->score = 77;
    GameoverLayer* panel = f.end();
    ASSERT_NE(panel, nullptr);
    const BattleOutcome& o = f.session->outcome();
    EXPECT_TRUE(o.listed) << o.listProblem;
    EXPECT_TRUE(o.newBest);
    EXPECT_EQ(o.day, 20270104);
    EXPECT_TRUE(BattleStore::best(0).empty()) << "not among the classic battles";
    ASSERT_EQ(BattleStore::best(0, 20270104).size(), 1u);
    EXPECT_TRUE(BattleStore::best(0, 20270105).empty());
    EXPECT_EQ(GameData::Inst()->bestScore, 0) << "the classic best is the classic battles'";
    auto* day = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kDayTag));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->getString(), "BATTLE OF THE DAY 2027-01-04");
    ASSERT_EQ(f.host.offeredFiles().size(), 1u);
    EXPECT_NE(f.host.offeredFiles()[0].find(" as zorvane-day-20270104-"), std::string::npos) << f.host.offeredFiles()[0];
    panel->shareWeixin(nullptr);
    ASSERT_EQ(f.host.sharedLines().size(), 1u);
    EXPECT_EQ(f.host.sharedLines()[0], "I scored 77 in Zorvane's battle of the day 2027-01-04");

    ReplayRead file = decodeReplay(readAll(dir + BattleSession::lastReplayFile(0, 20270104)));
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.replay.day, 20270104);
    engine::Ref<BattleSession> watched = BattleSession::watch(file.replay);
    ASSERT_NE(watched.get(), nullptr);
    EXPECT_EQ(watched->day(), 20270104);
    Replay forged = file.replay;
    forged.day = 20270105;
    EXPECT_EQ(BattleSession::watch(forged).get(), nullptr);
    EXPECT_NE(BattleSession::cannotWatch(forged).find("2027-01-05"), std::string::npos);
    std::remove((dir + "userInfo.db").c_str());
}

}  // namespace
