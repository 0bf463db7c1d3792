// Whole-game scenarios: the scripts beside this file run through the built zorvane --headless and
// their snapshots are checked. Each test works in a fresh temporary directory (its data directory
// and frames live there).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;
using jsonlite::Value;

class Scenario : public TempDirTest {
protected:
    Scenario() : TempDirTest("scenario") {}
    // Runs a script on the data directory "data" and returns its snapshots by label.
    std::map<std::string, Value> play(const std::string& script, const std::string& dumpName) {
        RunResult r = runZorvane("--headless --data-dir data --script " + shellQuote(scenario(script)) +
                                     " --dump " + dumpName,
                                 dir);
        EXPECT_EQ(r.code, 0) << script << ": " << r.err;
        return byLabel(jsonlite::parseLines(readFile(dir + "/" + dumpName)));
    }
    void expectFrame(const std::string& png) {
        unsigned w = 0, h = 0;
        EXPECT_TRUE(pngSize(dir + "/" + png, w, h)) << png;
        EXPECT_EQ(w, 540u) << png;
        EXPECT_EQ(h, 960u) << png;
    }
};

std::vector<std::string> images(const Value& snap) {
    std::vector<std::string> out;
    for (const auto& b : snap["buttons"].a) out.push_back(b["image"].s);
    return out;
}

bool called(const Value& snap, const std::string& call) {
    for (const auto& c : snap["audio"]["calls"].a)
        if (c.s == call) return true;
    return false;
}

TEST_F(Scenario, LaunchShowsTheSplashThenTheMenuAtTenAndAHalfSeconds) {
    auto s = play("launch.zs", "launch.jsonl");
    ASSERT_TRUE(s.count("start") && s.count("splash-end") && s.count("menu"));
    EXPECT_EQ(s["start"]["scene"].s, "logo");
    EXPECT_EQ(s["splash-end"]["scene"].s, "logo");
    const Value& menu = s["menu"];
    EXPECT_EQ(menu["scene"].s, "WelcomeLayer");
    EXPECT_EQ(menu["frame"].i(), 630);
    EXPECT_EQ(images(menu), (std::vector<std::string>{"fight2_1.png", "fight1.png", "set1.png", "exit1.png",
                                                      "share1.png", "btnbest1.png"}));
    // First run: the splash stored the three keys and switched both sounds on; the menu started the music.
    for (const char* k : {"isHaveSaveFileXml", "isBgMusic", "isEffectMusic"}) EXPECT_TRUE(menu["store"][k].b) << k;
    EXPECT_TRUE(menu["gameData"]["bgMusicOn"].b);
    EXPECT_TRUE(menu["gameData"]["effectOn"].b);
    EXPECT_EQ(menu["audio"]["music"]["file"].s, "sound/game_music.mp3");
    EXPECT_TRUE(menu["audio"]["music"]["playing"].b);
    EXPECT_TRUE(called(menu, "playBackgroundMusic sound/game_music.mp3"));
    EXPECT_FALSE(called(s["splash-end"], "playBackgroundMusic sound/game_music.mp3"));
    expectFrame("launch-splash.png");
    expectFrame("launch-menu.png");
}

// Frame by frame through the same battle: the score is exactly the points of the enemies the shots
// destroyed (each such kill sounds; no double shots or bombs happen while nobody steers), and the
// panel comes at the first 8-s tick after the plane is destroyed, on the cadence that began when
// the battle was made.
TEST_F(Scenario, ClassicScoreIsThePointsOfTheKillsAndTheEndComesAtTheNextTick) {
    RunResult r = runZorvane("--headless --data-dir data --script " + shellQuote(scenario("classic_lost.zs")) +
                                 " --dump all.jsonl --dump-every 1",
                             dir);
    ASSERT_EQ(r.code, 0) << r.err;
    long made = -1, dead = -1, over = -1, points = 0, score = -1;
    std::string previous;
    for (const Value& snap : jsonlite::parseLines(readFile(dir + "/all.jsonl"))) {
        const long frame = snap["frame"].i();
        if (snap["scene"].s == "transition" && previous == "WelcomeLayer" && made < 0) made = frame;
        previous = snap["scene"].s;
        for (const auto& p : snap["audio"]["played"].a) {
            if (p["file"].s == "sound/enemy1_down.mp3") points += 2;
            if (p["file"].s == "sound/enemy3_down.mp3") points += 10;
        }
        if (!snap.has("battle")) continue;
        const Value& b = snap["battle"];
        EXPECT_EQ(b["mutiBullets"].i(), 0) << frame;
        EXPECT_FALSE(b["bombButton"].b) << frame;
        if (dead < 0 && !b["plane"]["alive"].b) dead = frame;
        if (over < 0 && !snap["overlays"].a.empty() && snap["overlays"][0].s == "GameoverLayer") {
            over = frame;
            score = b["score"].i();
        }
    }
    ASSERT_GT(made, 0);
    ASSERT_GT(dead, made);
    ASSERT_GT(over, dead);
    EXPECT_EQ(score, points);
    EXPECT_LE(over - dead, 480);
    EXPECT_EQ((over - made) % 480, 0);
}

// A whole timed battle, steered by the autopilot, sampled every second: the step, the scroll pace
// and the crossing-time bounds follow the pace table for the clock's tick, and the distance is the
// sum of the steps of the ticks the plane lived through.
TEST_F(Scenario, TimedBattleFollowsThePaceTable) {
    struct Row {
        int from, to, step, scroll;
        double minT, maxT, bigMinT, bigMaxT;
    };
    // Ticks 1 to 10 keep the start values; 91 to 100 keep the 81-to-90 row.
    const Row table[] = {{0, 10, 10, 1, 5, 10, 15, 25},     {11, 20, 12, 2, 4, 9, 14, 24},
                         {21, 30, 14, 3, 3, 8, 13, 23},     {31, 40, 16, 4, 3, 7, 12, 22},
                         {41, 50, 18, 4, 3, 6, 11, 21},     {51, 60, 20, 5, 2, 5, 10, 20},
                         {61, 70, 22, 6, 2, 4, 9, 19},      {71, 80, 22, 7, 1, 4, 8, 18},
                         {81, 100, 24, 8, 1, 3, 8, 18},     {101, 110, 24, 9, 1, 3, 8, 17},
                         {111, 120, 26, 10, 1, 3, 8, 16},   {121, 1 << 30, 28, 11, 1, 3, 6, 12}};
    auto rowFor = [&](long tick) {
        for (const Row& r : table)
            if (tick >= r.from && tick <= r.to) return r;
        return table[0];
    };
    auto distanceAfter = [&](long ticks) {
        long d = 0;
        for (long t = 1; t <= ticks; ++t) d += rowFor(t).step;
        return d;
    };

    RunResult r = runZorvane("--headless --autoplay --seed 2 --data-dir data --script " +
                                 shellQuote(scenario("timed_lost.zs")) + " --dump all.jsonl --dump-every 60",
                             dir);
    ASSERT_EQ(r.code, 0) << r.err;
    long lastAliveTick = -1, firstDeadTick = -1, finalDistance = -1, maxTick = 0;
    for (const Value& snap : jsonlite::parseLines(readFile(dir + "/all.jsonl"))) {
        if (snap["scene"].s != "GameSpeed" || !snap.has("battle")) continue;
        const Value& b = snap["battle"];
        const Value& g = snap["gameData"];
        const long tick = b["tickCount"].i();
        const Row row = rowFor(tick);
        SCOPED_TRACE("tick " + std::to_string(tick));
        maxTick = std::max(maxTick, tick);
        EXPECT_EQ(b["distanceStep"].i(), row.step);
        EXPECT_EQ(g["scrollStep"].i(), row.scroll);
        EXPECT_DOUBLE_EQ(g["enemyMinTime"].n, row.minT);
        EXPECT_DOUBLE_EQ(g["enemyMaxTime"].n, row.maxT);
        EXPECT_DOUBLE_EQ(g["bigEnemyMinTime"].n, row.bigMinT);
        EXPECT_DOUBLE_EQ(g["bigEnemyMaxTime"].n, row.bigMaxT);
        if (b["plane"]["alive"].b) {
            lastAliveTick = tick;
            EXPECT_EQ(b["distance"].i(), distanceAfter(tick));
        } else if (firstDeadTick < 0) {
            firstDeadTick = tick;
        }
        if (!snap["overlays"].a.empty()) finalDistance = snap["results"]["value"].i();
    }
    EXPECT_GT(maxTick, 121) << "the battle should reach the last row";
    ASSERT_GE(lastAliveTick, 0);
    ASSERT_GE(firstDeadTick, lastAliveTick);
    // The plane died between two samples: the result is the distance of one of the ticks between.
    bool matches = false;
    for (long t = lastAliveTick; t <= firstDeadTick; ++t) matches = matches || finalDistance == distanceAfter(t);
    EXPECT_TRUE(matches) << finalDistance;
}

TEST_F(Scenario, ClassicBattleStartedAndLost) {
    auto s = play("classic_lost.zs", "classic.jsonl");
    ASSERT_TRUE(s.count("tapped") && s.count("battle") && s.count("over") && s.count("results") &&
                s.count("menu-again"));
    EXPECT_EQ(s["tapped"]["gameData"]["gameMode"].i(), 0);
    bool click = false;
    for (const auto& p : s["tapped"]["audio"]["played"].a) click = click || p["file"].s == "sound/button.mp3";
    EXPECT_TRUE(click);

    const Value& battle = s["battle"];
    EXPECT_EQ(battle["scene"].s, "MainScene");
    ASSERT_TRUE(battle.has("battle"));
    EXPECT_TRUE(battle["battle"]["plane"]["alive"].b);
    EXPECT_EQ(battle["battle"]["score"].i(), 0);
    EXPECT_FALSE(battle["battle"].has("distance"));
    EXPECT_EQ(images(battle), std::vector<std::string>{"presspause.png"});

    const Value& results = s["results"];
    EXPECT_EQ(results["overlays"][0].s, "GameoverLayer");
    EXPECT_FALSE(results["battle"]["plane"]["alive"].b);
    // The panel holds the battle's final score; being the first battle, it is also the best.
    const int score = results["battle"]["score"].i();
    EXPECT_EQ(results["results"]["value"].i(), score);
    EXPECT_EQ(results["results"]["best"].i(), score);
    EXPECT_EQ(results["results"]["litStars"].i(), 5);
    EXPECT_EQ(results["results"]["darkStars"].i(), 0);
    EXPECT_EQ(results["gameData"]["bestScore"].i(), score);
    // The panel swallows every touch: only its own buttons can be reached.
    EXPECT_EQ(images(results), (std::vector<std::string>{"btnback1.png", "showshare1.png", "btnwatch1.png", "btnretry1.png"}));

    const Value& menu = s["menu-again"];
    EXPECT_EQ(menu["scene"].s, "WelcomeLayer");
    EXPECT_EQ(menu["gameData"]["bestScore"].i(), score);  // read back from the record
}

TEST_F(Scenario, DragBackgroundAndPauseInABattle) {
    auto s = play("controls.zs", "controls.jsonl");
    for (const char* label : {"before", "dragged", "background", "foreground", "paused", "still-paused", "resumed"})
        ASSERT_TRUE(s.count(label)) << label;
    // The plane rests at (270, 180) after its entry; ten moves of 10 points carry it 100 to the right.
    ASSERT_TRUE(s["before"]["battle"]["plane"]["alive"].b);
    EXPECT_EQ(s["before"]["battle"]["plane"]["x"].i(), 270);
    EXPECT_EQ(s["before"]["battle"]["plane"]["y"].i(), 180);
    EXPECT_EQ(s["dragged"]["battle"]["plane"]["x"].i(), 370);
    EXPECT_EQ(s["dragged"]["battle"]["plane"]["y"].i(), 180);

    const Value& bg = s["background"];
    EXPECT_FALSE(bg["loopRunning"].b);
    EXPECT_EQ(bg["frame"].i(), s["dragged"]["frame"].i());  // the stopped loop ticks no frames
    EXPECT_TRUE(called(bg, "pauseBackgroundMusic"));
    EXPECT_TRUE(called(bg, "pauseAllEffects"));
    const Value& fg = s["foreground"];
    EXPECT_TRUE(fg["loopRunning"].b);
    EXPECT_TRUE(called(fg, "rewindBackgroundMusic"));
    EXPECT_TRUE(fg["audio"]["music"]["playing"].b);

    const Value& paused = s["paused"];
    EXPECT_TRUE(paused["paused"].b);
    EXPECT_EQ(images(paused), std::vector<std::string>{"normalpause.png"});
    EXPECT_FALSE(paused["audio"]["music"]["playing"].b);
    EXPECT_TRUE(s["still-paused"]["paused"].b);
    EXPECT_EQ(s["still-paused"]["battle"]["enemies1"].i(), paused["battle"]["enemies1"].i());
    EXPECT_FALSE(s["resumed"]["paused"].b);
    EXPECT_EQ(images(s["resumed"]), std::vector<std::string>{"presspause.png"});
}

TEST_F(Scenario, SettingsChangeSurvivesARestart) {
    auto first = play("settings_off.zs", "first.jsonl");
    ASSERT_TRUE(first.count("panel") && first.count("music-off"));
    EXPECT_EQ(first["panel"]["overlays"][0].s, "setLayer");
    EXPECT_EQ(first["panel"]["settings"]["musicMarker"][0].i(), 335);
    const Value& off = first["music-off"];
    EXPECT_EQ(off["settings"]["musicMarker"][0].i(), 415);
    EXPECT_EQ(off["settings"]["musicMarker"][1].i(), 130);
    EXPECT_FALSE(off["gameData"]["bgMusicOn"].b);
    EXPECT_FALSE(off["store"]["isBgMusic"].b);
    EXPECT_TRUE(off["audio"]["music"]["paused"].b);
    EXPECT_TRUE(called(off, "pauseBackgroundMusic"));

    auto second = play("settings_restart.zs", "second.jsonl");
    ASSERT_TRUE(second.count("menu") && second.count("panel"));
    const Value& menu = second["menu"];
    EXPECT_FALSE(menu["gameData"]["bgMusicOn"].b);
    EXPECT_TRUE(menu["gameData"]["effectOn"].b);
    EXPECT_FALSE(menu["store"]["isBgMusic"].b);
    EXPECT_FALSE(menu["audio"]["music"]["playing"].b);
    EXPECT_FALSE(called(menu, "playBackgroundMusic sound/game_music.mp3"));
    EXPECT_EQ(second["panel"]["settings"]["musicMarker"][0].i(), 415);
    EXPECT_EQ(second["panel"]["settings"]["effectsMarker"][0].i(), 335);
}

TEST_F(Scenario, WholeFlowThroughBothBattlesAndARestart) {
    auto s = play("flow.zs", "flow.jsonl");
    for (const char* label : {"menu", "classic", "classic-results", "menu-2", "timed", "timed-results", "menu-3",
                              "music-off"})
        ASSERT_TRUE(s.count(label)) << label;
    EXPECT_EQ(s["classic"]["scene"].s, "MainScene");
    EXPECT_EQ(s["timed"]["scene"].s, "GameSpeed");
    EXPECT_EQ(s["timed"]["gameData"]["gameMode"].i(), 1);
    EXPECT_TRUE(s["timed"]["battle"].has("tickCount"));
    EXPECT_FALSE(s["timed"]["battle"].has("score"));

    const int score = s["classic-results"]["results"]["value"].i();
    const int km = s["timed-results"]["results"]["value"].i();
    EXPECT_EQ(score, s["classic-results"]["battle"]["score"].i());
    EXPECT_EQ(km, s["timed-results"]["battle"]["distance"].i());
    EXPECT_GT(km, 0);  // the plane lives through the first ten clock ticks at least
    EXPECT_EQ(km % 10, 0);
    EXPECT_EQ(s["menu-3"]["gameData"]["bestScore"].i(), score);
    EXPECT_EQ(s["menu-3"]["gameData"]["bestKm"].i(), km);
    EXPECT_FALSE(s["music-off"]["store"]["isBgMusic"].b);

    auto r = play("restart.zs", "restart.jsonl");
    ASSERT_TRUE(r.count("menu") && r.count("panel"));
    EXPECT_FALSE(r["menu"]["gameData"]["bgMusicOn"].b);
    EXPECT_FALSE(r["menu"]["audio"]["music"]["playing"].b);
    EXPECT_EQ(r["menu"]["gameData"]["bestScore"].i(), score);
    EXPECT_EQ(r["menu"]["gameData"]["bestKm"].i(), km);
    EXPECT_EQ(r["panel"]["settings"]["musicMarker"][0].i(), 415);

    for (const char* png : {"flow-01-splash.png", "flow-02-menu.png", "flow-03-flyout.png", "flow-04-classic.png",
                            "flow-05-classic-results.png", "flow-06-menu.png", "flow-07-timed.png",
                            "flow-08-timed-results.png", "flow-09-settings.png", "flow-10-music-off.png",
                            "flow-11-restart-menu.png", "flow-12-restart-settings.png"})
        expectFrame(png);
}

}  // namespace
