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
using Value = nlohmann::json;

// Both helpers work inside the directory that TempDirTest makes before each test. Runs of one test
// share it, so a second play() starts on the record the first one left and acts as a restart of
// the game. Give each play() its own dump name if both dumps are to remain.
class Scenario : public TempDirTest {
protected:
    Scenario() : TempDirTest("scenario") {}
    // Runs a script on the data directory "data" and returns its snapshots by label.
    std::map<std::string, Value> play(const std::string& script, const std::string& dumpName) {
        // The run changes into dir first, so the script goes in by its full path in the source
        // tree, while "data" and the dump name resolve inside dir. The dump name is not quoted for
        // the shell, so it must be a plain word.
        RunResult r = runZorvane(
            "--headless --data-dir data --script " + shellQuote(scenario(script)) + " --dump " + dumpName, dir);
        // This must be an EXPECT: a fatal assertion returns without a value and does not compile
        // in a function that returns one. The caller therefore goes on after a failed run, and its
        // own ASSERT on the labels stops the test before at() can throw on a missing one.
        EXPECT_EQ(r.code, 0) << script << ": " << r.err;
        return byLabel(parseLines(readFile(dir + "/" + dumpName)));
    }
    // Non-fatal checks let a test report every bad frame in one run. For a missing or broken file
    // the sizes stay 0, so all three checks fail and each names the file.
    void expectFrame(const std::string& png) {
        unsigned w = 0, h = 0;
        EXPECT_TRUE(pngSize(dir + "/" + png, w, h)) << png;
        EXPECT_EQ(w, 540u) << png;
        EXPECT_EQ(h, 960u) << png;
    }
};

// Keeps the order of the snapshot's button list, so comparing the result with a vector checks
// which buttons there are, how many and in what order.
std::vector<std::string> images(const Value& snap) {
    std::vector<std::string> out;
    for (const auto& b : arrayOf(snap.at("buttons"))) out.push_back(b.at("image").get<std::string>());
    return out;
}

// Compares the whole recorded text, arguments included: "playBackgroundMusic" alone would not
// match "playBackgroundMusic sound/game_music.mp3".
bool called(const Value& snap, const std::string& call) {
    for (const auto& c : arrayOf(snap.at("audio").at("calls")))
        if (c.get<std::string>() == call) return true;
    return false;
}

TEST_F(Scenario, LaunchShowsTheSplashThenTheMenuAtTenAndAHalfSeconds) {
    auto s = play("launch.zs", "launch.jsonl");
    // Label lookups below use at(), which throws on a missing key; asserting the labels first
    // turns a script that stopped early into a plain failure.
    ASSERT_TRUE(s.count("start") && s.count("splash-end") && s.count("menu"));
    EXPECT_EQ(s.at("start").at("scene").get<std::string>(), "logo");
    EXPECT_EQ(s.at("splash-end").at("scene").get<std::string>(), "logo");
    const Value& menu = s.at("menu");
    EXPECT_EQ(menu.at("scene").get<std::string>(), "WelcomeLayer");
    // The clock runs 60 frames to the second, so 630 frames are the ten and a half seconds of the
    // test's name.
    EXPECT_EQ(menu.at("frame").get<int>(), 630);
    EXPECT_EQ(images(menu), (std::vector<std::string>{"fight2_1.png", "fight1.png", "set1.png", "exit1.png",
                                                      "share1.png", "btnbest1.png"}));
    // First run: the splash stored the three keys and switched both sounds on; the menu started the music.
    for (const char* k : {"isHaveSaveFileXml", "isBgMusic", "isEffectMusic"})
        EXPECT_TRUE(menu.at("store").at(k).get<bool>()) << k;
    EXPECT_TRUE(menu.at("gameData").at("bgMusicOn").get<bool>());
    EXPECT_TRUE(menu.at("gameData").at("effectOn").get<bool>());
    EXPECT_EQ(menu.at("audio").at("music").at("file").get<std::string>(), "sound/game_music.mp3");
    EXPECT_TRUE(menu.at("audio").at("music").at("playing").get<bool>());
    EXPECT_TRUE(called(menu, "playBackgroundMusic sound/game_music.mp3"));
    // Together with the line above this places the start of the music between the two snapshots:
    // not yet asked for at the end of the splash, asked for by the menu.
    EXPECT_FALSE(called(s.at("splash-end"), "playBackgroundMusic sound/game_music.mp3"));
    expectFrame("launch-splash.png");
    expectFrame("launch-menu.png");
}

// Frame by frame through the same battle: the score is exactly the points of the enemies the shots
// destroyed (each such kill sounds; no double shots or bombs happen while nobody steers), and the
// panel comes at the first 8-s tick after the plane is destroyed, on the cadence that began when
// the battle was made.
TEST_F(Scenario, ClassicScoreIsThePointsOfTheKillsAndTheEndComesAtTheNextTick) {
    // Calls runZorvane directly because play() keeps one snapshot per label, while this test needs
    // the snapshot of every frame, in order.
    RunResult r = runZorvane("--headless --data-dir data --script " + shellQuote(scenario("classic_lost.zs")) +
                                 " --dump all.jsonl --dump-every 1",
                             dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // For the frame numbers, -1 means not seen yet. Each is set once, at the first frame that
    // fits, and the ordered assertions after the loop fail if one was never set.
    long made = -1, dead = -1, over = -1, points = 0, score = -1;
    std::string previous;
    for (const Value& snap : parseLines(readFile(dir + "/all.jsonl"))) {
        const long frame = snap.at("frame").get<int>();
        // The battle's start is the first transition frame that directly follows a menu frame; a
        // transition out of another scene does not count. This needs the previous frame's scene,
        // so previous is updated only after the test.
        if (snap.at("scene").get<std::string>() == "transition" && previous == "WelcomeLayer" && made < 0) made = frame;
        previous = snap.at("scene").get<std::string>();
        // Adds up over all frames, which relies on a sound being listed in one snapshot only.
        // Three enemy1 sounds and one enemy3 sound give 3 * 2 + 10 = 16 points; other sounds add
        // nothing.
        for (const auto& p : arrayOf(snap.at("audio").at("played"))) {
            if (p.at("file").get<std::string>() == "sound/enemy1_down.mp3") points += 2;
            if (p.at("file").get<std::string>() == "sound/enemy3_down.mp3") points += 10;
        }
        // Scenes without a battle have no such key, and at() would throw on them. The sounds are
        // counted before this line, so none is lost by the skip.
        if (!snap.contains("battle")) continue;
        const Value& b = snap.at("battle");
        EXPECT_EQ(b.at("mutiBullets").get<int>(), 0) << frame;
        EXPECT_FALSE(b.at("bombButton").get<bool>()) << frame;
        if (dead < 0 && !b.at("plane").at("alive").get<bool>()) dead = frame;
        // The emptiness check must come before at(0), which throws on an empty array. The score is
        // read in the same frame in which the panel is first seen.
        if (over < 0 && !arrayOf(snap.at("overlays")).empty() &&
            snap.at("overlays").at(0).get<std::string>() == "GameoverLayer") {
            over = frame;
            score = b.at("score").get<int>();
        }
    }
    ASSERT_GT(made, 0);
    ASSERT_GT(dead, made);
    ASSERT_GT(over, dead);
    EXPECT_EQ(score, points);
    // The 8-s tick is 480 frames. With the battle made at frame 700 the ticks fall at 1180 and
    // 1660; a plane lost at 1500 must bring the panel at 1660, 160 frames later and 960 after the
    // start. The remainder check alone would also accept a panel that came a whole tick late, and
    // this one alone would accept a panel off the cadence.
    EXPECT_LE(over - dead, 480);
    EXPECT_EQ((over - made) % 480, 0);
}

// A whole timed battle, steered by the autopilot, sampled every second: the step, the scroll pace
// and the crossing-time bounds follow the pace table for the clock's tick, and the distance is the
// sum of the steps of the ticks the plane lived through.
TEST_F(Scenario, TimedBattleFollowsThePaceTable) {
    // One stretch of clock ticks, both ends included: the distance added per tick, the scroll
    // step, and the shortest and longest crossing times of the enemies and the big enemies.
    struct Row {
        int from, to, step, scroll;
        double minT, maxT, bigMinT, bigMaxT;
    };
    // Ticks 1 to 10 keep the start values; 91 to 100 keep the 81-to-90 row.
    const Row table[] = {
        {0, 10, 10, 1, 5, 10, 15, 25},  {11, 20, 12, 2, 4, 9, 14, 24},   {21, 30, 14, 3, 3, 8, 13, 23},
        {31, 40, 16, 4, 3, 7, 12, 22},  {41, 50, 18, 4, 3, 6, 11, 21},   {51, 60, 20, 5, 2, 5, 10, 20},
        {61, 70, 22, 6, 2, 4, 9, 19},   {71, 80, 22, 7, 1, 4, 8, 18},    {81, 100, 24, 8, 1, 3, 8, 18},
        {101, 110, 24, 9, 1, 3, 8, 17}, {111, 120, 26, 10, 1, 3, 8, 16}, {121, 1 << 30, 28, 11, 1, 3, 6, 12}};
    // Returns a copy of the first row that holds the tick. The rows follow on without gaps from 0
    // and the last is open-ended, so the fallback is reached only by a negative tick.
    auto rowFor = [&](long tick) {
        for (const Row& r : table)
            if (tick >= r.from && tick <= r.to) return r;
        return table[0];
    };
    // Counts from tick 1, so 0 ticks give 0. Twelve ticks give 10 * 10 + 2 * 12 = 124, as ticks 11
    // and 12 already use the second row.
    auto distanceAfter = [&](long ticks) {
        long d = 0;
        for (long t = 1; t <= ticks; ++t) d += rowFor(t).step;
        return d;
    };

    // The fixed seed and the autopilot replace a player. A snapshot every 60 frames is one a
    // second, so the exact tick of the loss is not seen, only the samples on either side of it.
    RunResult r = runZorvane("--headless --autoplay --seed 2 --data-dir data --script " +
                                 shellQuote(scenario("timed_lost.zs")) + " --dump all.jsonl --dump-every 60",
                             dir);
    ASSERT_EQ(r.code, 0) << r.err;
    long lastAliveTick = -1, firstDeadTick = -1, finalDistance = -1, maxTick = 0;
    for (const Value& snap : parseLines(readFile(dir + "/all.jsonl"))) {
        // Menus, transitions and the classic scene have no pace to check.
        if (snap.at("scene").get<std::string>() != "GameSpeed" || !snap.contains("battle")) continue;
        const Value& b = snap.at("battle");
        const Value& g = snap.at("gameData");
        const long tick = b.at("tickCount").get<int>();
        const Row row = rowFor(tick);
        // Names the tick in every failure message of this round of the loop.
        SCOPED_TRACE("tick " + std::to_string(tick));
        maxTick = std::max(maxTick, tick);
        // The pace is checked in samples after the loss too, since the clock's values are expected
        // to follow the table whether or not the plane lives; only the distance check depends on
        // the plane.
        EXPECT_EQ(b.at("distanceStep").get<int>(), row.step);
        EXPECT_EQ(g.at("scrollStep").get<int>(), row.scroll);
        EXPECT_DOUBLE_EQ(g.at("enemyMinTime").get<double>(), row.minT);
        EXPECT_DOUBLE_EQ(g.at("enemyMaxTime").get<double>(), row.maxT);
        EXPECT_DOUBLE_EQ(g.at("bigEnemyMinTime").get<double>(), row.bigMinT);
        EXPECT_DOUBLE_EQ(g.at("bigEnemyMaxTime").get<double>(), row.bigMaxT);
        if (b.at("plane").at("alive").get<bool>()) {
            // Overwritten by each living sample, while firstDeadTick keeps its first value, so the
            // two end up closest around the loss.
            lastAliveTick = tick;
            EXPECT_EQ(b.at("distance").get<int>(), distanceAfter(tick));
        } else if (firstDeadTick < 0) {
            firstDeadTick = tick;
        }
        if (!arrayOf(snap.at("overlays")).empty()) finalDistance = snap.at("results").at("value").get<int>();
    }
    // Tick 121 opens the last row; going past it shows that the whole table was covered and not
    // just its first rows. A change that makes the autopilot lose earlier fails here.
    EXPECT_GT(maxTick, 121) << "the battle should reach the last row";
    ASSERT_GE(lastAliveTick, 0);
    ASSERT_GE(firstDeadTick, lastAliveTick);
    // The plane died between two samples: the result is the distance of one of the ticks between.
    bool matches = false;
    // If the last living sample was at tick 130 and the first dead one at 131, the result may be
    // 2600 or 2628. A panel that never came leaves finalDistance at -1, which matches no sum.
    for (long t = lastAliveTick; t <= firstDeadTick; ++t) matches = matches || finalDistance == distanceAfter(t);
    EXPECT_TRUE(matches) << finalDistance;
}

TEST_F(Scenario, ClassicBattleStartedAndLost) {
    auto s = play("classic_lost.zs", "classic.jsonl");
    ASSERT_TRUE(s.count("tapped") && s.count("battle") && s.count("over") && s.count("results") &&
                s.count("menu-again"));
    EXPECT_EQ(s.at("tapped").at("gameData").at("gameMode").get<int>(), 0);
    // Other sounds may be listed beside the click, so one match anywhere in the list is enough.
    bool click = false;
    for (const auto& p : arrayOf(s.at("tapped").at("audio").at("played")))
        click = click || p.at("file").get<std::string>() == "sound/button.mp3";
    EXPECT_TRUE(click);

    const Value& battle = s.at("battle");
    EXPECT_EQ(battle.at("scene").get<std::string>(), "MainScene");
    ASSERT_TRUE(battle.contains("battle"));
    EXPECT_TRUE(battle.at("battle").at("plane").at("alive").get<bool>());
    EXPECT_EQ(battle.at("battle").at("score").get<int>(), 0);
    // A classic battle reports a score and no distance; the whole-flow test checks the reverse for
    // the timed one.
    EXPECT_FALSE(battle.at("battle").contains("distance"));
    EXPECT_EQ(images(battle), std::vector<std::string>{"presspause.png"});

    const Value& results = s.at("results");
    EXPECT_EQ(results.at("overlays").at(0).get<std::string>(), "GameoverLayer");
    EXPECT_FALSE(results.at("battle").at("plane").at("alive").get<bool>());
    // The panel holds the battle's final score; being the first battle, it is also the best.
    const int score = results.at("battle").at("score").get<int>();
    // The same number has to appear in the battle, on the panel as value and as best, in the game
    // data, and in the menu afterwards. The data directory starts out fresh, so no older record
    // can stand above it.
    EXPECT_EQ(results.at("results").at("value").get<int>(), score);
    EXPECT_EQ(results.at("results").at("best").get<int>(), score);
    EXPECT_EQ(results.at("results").at("litStars").get<int>(), 5);
    EXPECT_EQ(results.at("results").at("darkStars").get<int>(), 0);
    EXPECT_EQ(results.at("gameData").at("bestScore").get<int>(), score);
    // The panel swallows every touch: only its own buttons can be reached.
    EXPECT_EQ(images(results),
              (std::vector<std::string>{"btnback1.png", "showshare1.png", "btnwatch1.png", "btnretry1.png"}));

    const Value& menu = s.at("menu-again");
    EXPECT_EQ(menu.at("scene").get<std::string>(), "WelcomeLayer");
    EXPECT_EQ(menu.at("gameData").at("bestScore").get<int>(), score);  // read back from the record
}

TEST_F(Scenario, DragBackgroundAndPauseInABattle) {
    auto s = play("controls.zs", "controls.jsonl");
    // Asserts the labels one by one so that the message names the missing one.
    for (const char* label : {"before", "dragged", "background", "foreground", "paused", "still-paused", "resumed"})
        ASSERT_TRUE(s.count(label)) << label;
    // The plane rests at (270, 180) after its entry; ten moves of 10 points carry it 100 to the right.
    ASSERT_TRUE(s.at("before").at("battle").at("plane").at("alive").get<bool>());
    EXPECT_EQ(s.at("before").at("battle").at("plane").at("x").get<int>(), 270);
    EXPECT_EQ(s.at("before").at("battle").at("plane").at("y").get<int>(), 180);
    EXPECT_EQ(s.at("dragged").at("battle").at("plane").at("x").get<int>(), 370);
    EXPECT_EQ(s.at("dragged").at("battle").at("plane").at("y").get<int>(), 180);

    const Value& bg = s.at("background");
    EXPECT_FALSE(bg.at("loopRunning").get<bool>());
    EXPECT_EQ(bg.at("frame").get<int>(), s.at("dragged").at("frame").get<int>());  // the stopped loop ticks no frames
    // Going to the background must silence both music and effects; coming back is checked by the
    // rewind call and by the music playing again.
    EXPECT_TRUE(called(bg, "pauseBackgroundMusic"));
    EXPECT_TRUE(called(bg, "pauseAllEffects"));
    const Value& fg = s.at("foreground");
    EXPECT_TRUE(fg.at("loopRunning").get<bool>());
    EXPECT_TRUE(called(fg, "rewindBackgroundMusic"));
    EXPECT_TRUE(fg.at("audio").at("music").at("playing").get<bool>());

    const Value& paused = s.at("paused");
    // This pause is the game's own, told by the paused flag and the changed button, unlike the
    // stopped loop of the background snapshot.
    EXPECT_TRUE(paused.at("paused").get<bool>());
    EXPECT_EQ(images(paused), std::vector<std::string>{"normalpause.png"});
    EXPECT_FALSE(paused.at("audio").at("music").at("playing").get<bool>());
    EXPECT_TRUE(s.at("still-paused").at("paused").get<bool>());
    // An equal count of enemies in two snapshots of the same pause shows that the battle stands
    // still meanwhile.
    EXPECT_EQ(s.at("still-paused").at("battle").at("enemies1").get<int>(),
              paused.at("battle").at("enemies1").get<int>());
    EXPECT_FALSE(s.at("resumed").at("paused").get<bool>());
    EXPECT_EQ(images(s.at("resumed")), std::vector<std::string>{"presspause.png"});
}

TEST_F(Scenario, SettingsChangeSurvivesARestart) {
    auto first = play("settings_off.zs", "first.jsonl");
    ASSERT_TRUE(first.count("panel") && first.count("music-off"));
    EXPECT_EQ(first.at("panel").at("overlays").at(0).get<std::string>(), "setLayer");
    // The marker's first number tells the switch's state: 335 with the sound on, 415 with it off.
    // The restarted run below is read the same way.
    EXPECT_EQ(first.at("panel").at("settings").at("musicMarker").at(0).get<int>(), 335);
    const Value& off = first.at("music-off");
    EXPECT_EQ(off.at("settings").at("musicMarker").at(0).get<int>(), 415);
    EXPECT_EQ(off.at("settings").at("musicMarker").at(1).get<int>(), 130);
    EXPECT_FALSE(off.at("gameData").at("bgMusicOn").get<bool>());
    // The stored key is checked while the first run is still going: the change is written at the
    // switch, and does not wait for the game to end.
    EXPECT_FALSE(off.at("store").at("isBgMusic").get<bool>());
    EXPECT_TRUE(off.at("audio").at("music").at("paused").get<bool>());
    EXPECT_TRUE(called(off, "pauseBackgroundMusic"));

    // Same data directory, new process: whatever this run knows of the settings comes from what
    // the first one stored.
    auto second = play("settings_restart.zs", "second.jsonl");
    ASSERT_TRUE(second.count("menu") && second.count("panel"));
    const Value& menu = second.at("menu");
    EXPECT_FALSE(menu.at("gameData").at("bgMusicOn").get<bool>());
    // Only the music was switched off, so the effects must still be on; this catches a store that
    // mixes up the two keys or resets both.
    EXPECT_TRUE(menu.at("gameData").at("effectOn").get<bool>());
    EXPECT_FALSE(menu.at("store").at("isBgMusic").get<bool>());
    EXPECT_FALSE(menu.at("audio").at("music").at("playing").get<bool>());
    EXPECT_FALSE(called(menu, "playBackgroundMusic sound/game_music.mp3"));
    EXPECT_EQ(second.at("panel").at("settings").at("musicMarker").at(0).get<int>(), 415);
    EXPECT_EQ(second.at("panel").at("settings").at("effectsMarker").at(0).get<int>(), 335);
}

TEST_F(Scenario, WholeFlowThroughBothBattlesAndARestart) {
    auto s = play("flow.zs", "flow.jsonl");
    for (const char* label :
         {"menu", "classic", "classic-results", "menu-2", "timed", "timed-results", "menu-3", "music-off"})
        ASSERT_TRUE(s.count(label)) << label;
    EXPECT_EQ(s.at("classic").at("scene").get<std::string>(), "MainScene");
    EXPECT_EQ(s.at("timed").at("scene").get<std::string>(), "GameSpeed");
    // Mode 1 is the timed battle and mode 0 the classic one.
    EXPECT_EQ(s.at("timed").at("gameData").at("gameMode").get<int>(), 1);
    EXPECT_TRUE(s.at("timed").at("battle").contains("tickCount"));
    EXPECT_FALSE(s.at("timed").at("battle").contains("score"));

    // The two results are kept as the expected values for everything after: the battle's own
    // numbers, the bests in the menu, and the bests read back by the restarted game.
    const int score = s.at("classic-results").at("results").at("value").get<int>();
    const int km = s.at("timed-results").at("results").at("value").get<int>();
    EXPECT_EQ(score, s.at("classic-results").at("battle").at("score").get<int>());
    EXPECT_EQ(km, s.at("timed-results").at("battle").at("distance").get<int>());
    EXPECT_GT(km, 0);  // the plane lives through the first ten clock ticks at least
    // Ticks 1 to 10 add 10 each, so a plane lost among them leaves a multiple of ten. The step is
    // 12 from tick 11 on, and a plane that lived 12 ticks would give 124 and fail here, so a
    // change to the script's timing can break this line.
    EXPECT_EQ(km % 10, 0);
    EXPECT_EQ(s.at("menu-3").at("gameData").at("bestScore").get<int>(), score);
    EXPECT_EQ(s.at("menu-3").at("gameData").at("bestKm").get<int>(), km);
    EXPECT_FALSE(s.at("music-off").at("store").at("isBgMusic").get<bool>());

    // Runs on the data directory of the flow above, so both bests and the music switch must come
    // back from the stored record.
    auto r = play("restart.zs", "restart.jsonl");
    ASSERT_TRUE(r.count("menu") && r.count("panel"));
    EXPECT_FALSE(r.at("menu").at("gameData").at("bgMusicOn").get<bool>());
    EXPECT_FALSE(r.at("menu").at("audio").at("music").at("playing").get<bool>());
    EXPECT_EQ(r.at("menu").at("gameData").at("bestScore").get<int>(), score);
    EXPECT_EQ(r.at("menu").at("gameData").at("bestKm").get<int>(), km);
    EXPECT_EQ(r.at("panel").at("settings").at("musicMarker").at(0).get<int>(), 415);

    // Checked last because the list takes in the frames of both runs, which lie side by side in
    // the test's directory.
    for (const char* png :
         {"flow-01-splash.png", "flow-02-menu.png", "flow-03-flyout.png", "flow-04-classic.png",
          "flow-05-classic-results.png", "flow-06-menu.png", "flow-07-timed.png", "flow-08-timed-results.png",
          "flow-09-settings.png", "flow-10-music-off.png", "flow-11-restart-menu.png", "flow-12-restart-settings.png"})
        expectFrame(png);
}

// Driven as a player on a phone's page would (the driver's recording host): the loss is said and
// counts down to the results panel second by second, the panel says its replay was kept and KEEP
// hands the file over; BEST BATTLES' row KEEP and OPEN FILE reach the host too.
TEST_F(Scenario, TheLossCountsDownAndTheReplayIsKeptThroughTheGamesOwnButtons) {
    // Takes a snapshot every 30 frames, half a second, besides the labelled ones: the countdown
    // has to be watched between labels, which play() would not return.
    RunResult r = runZorvane("--headless --host-files --data-dir data --script " +
                                 shellQuote(scenario("keep_replay.zs")) + " --dump all.jsonl --dump-every 30",
                             dir);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<int> countdown;
    std::map<std::string, Value> labelled;
    for (const Value& snap : parseLines(readFile(dir + "/all.jsonl"))) {
        // Filled before the skip below, so that snapshots without a battle or a loss can be looked
        // up too. A label that comes again replaces the earlier snapshot.
        labelled[snap.at("label").get<std::string>()] = snap;
        if (!snap.contains("battle") || !snap.at("battle").contains("loss")) continue;
        EXPECT_EQ(snap.at("battle").at("loss").at("word").get<std::string>(), "SHOT DOWN");
        EXPECT_FALSE(snap.at("battle").at("plane").at("alive").get<bool>());
        EXPECT_TRUE(arrayOf(snap.at("overlays")).empty()) << "the words go when the panel comes";
        countdown.push_back(snap.at("battle").at("loss").at("countdown").get<int>());
    }
    ASSERT_FALSE(countdown.empty());
    // Two samples a second of a countdown in whole seconds give repeats such as 3, 3, 2, 2, so
    // equal neighbours are allowed and only a rise is wrong.
    for (size_t i = 1; i < countdown.size(); ++i) EXPECT_LE(countdown[i], countdown[i - 1]);
    EXPECT_GE(countdown.front(), 1);
    // The panel comes at the next 8-s tick, so no more than 8 seconds can be left when the loss is
    // first seen.
    EXPECT_LE(countdown.front(), 8);

    const Value& results = labelled.at("results");
    const auto lines = arrayOf(results.at("results").at("lines"));
    // Fatal, because the lines are indexed below and reading past the end of the vector is
    // undefined.
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The time itself varies and is not checked.
    EXPECT_EQ(lines[0].get<std::string>().rfind("Time ", 0), 0u);
    EXPECT_EQ(lines[1].get<std::string>().rfind("Downed ", 0), 0u);
    EXPECT_EQ(lines[2].get<std::string>(), "Replay kept");
    // The panel already says the replay is kept, yet the host has received no file: handing it
    // over waits for the KEEP button.
    EXPECT_TRUE(arrayOf(results.at("host").at("kept")).empty());

    const auto kept = arrayOf(labelled.at("kept").at("host").at("kept"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get<std::string>().rfind("zorvane-classic-", 0), 0u);
    const Value& list = labelled.at("list");
    // The host's list keeps growing: the file from the results panel is still in it, and the row's
    // KEEP adds the second.
    EXPECT_EQ(arrayOf(list.at("host").at("kept")).size(), 2u) << "the row's KEEP too";
    ASSERT_EQ(arrayOf(list.at("host").at("picks")).size(), 1u);
    // The pick is recorded as the file types that were asked for: the replay's extension, then its
    // media type.
    EXPECT_EQ(list.at("host").at("picks").at(0).get<std::string>(), ".zrpl,application/x-zorvane-replay");
}

}  // namespace
