// The headless driver through the built executable: exit codes, screenshots, replayable dumps.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

class CliDriver : public TempDirTest {
protected:
    CliDriver() : TempDirTest("driver") {}
};

TEST_F(CliDriver, BadScriptLineStopsBeforeTheFirstFrame) {
    writeFile(dir + "/bad.zs", "wait 5\nscreenshot early.png\ndump first\ntap 10\nwait 5\n");
    RunResult r = runZorvane("--headless --script bad.zs --dump out.jsonl --data-dir data", dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
    // Nothing ran: no screenshot, no dump, no data written.
    EXPECT_TRUE(readFile(dir + "/early.png").empty());
    EXPECT_TRUE(readFile(dir + "/out.jsonl").empty());
    EXPECT_TRUE(readFile(dir + "/data/userInfo.db").empty());
}

TEST_F(CliDriver, CommandLineErrorsAndHelp) {
    EXPECT_EQ(runZorvane("--nonsense", dir).code, 2);
    EXPECT_EQ(runZorvane("--frames 3", dir).code, 2);
    EXPECT_EQ(runZorvane("--headless --script missing.zs", dir).code, 2);
    RunResult help = runZorvane("--help", dir);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST_F(CliDriver, WindowedWithoutDisplayNamesHeadless) {
    // Asked for a display driver, and left to SDL's own choice (which falls back to a driver that
    // shows nothing): both end at once with the same advice.
    for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 30",
                            "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30"}) {
        RunResult r = runZorvane("", dir, env);
        EXPECT_EQ(r.code, 1) << env;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << env << ": " << r.err;
    }
}

TEST_F(CliDriver, ScreenshotOfTheLastFrame) {
    RunResult r = runZorvane("--headless --frames 120 --screenshot out.png --dump end.jsonl", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(pngSize(dir + "/out.png", w, h));
    EXPECT_EQ(w, 540u);
    EXPECT_EQ(h, 960u);
    auto snaps = parseLines(readFile(dir + "/end.jsonl"));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps.at(0).at("frame").get<int>(), 120);
    EXPECT_EQ(snaps.at(0).at("label").get<std::string>(), "end");
    EXPECT_EQ(snaps.at(0).at("scene").get<std::string>(), "logo");
}

// A script that ends on a tap still lifts the finger: the music-off button's tap takes effect.
TEST_F(CliDriver, ScriptEndingOnATapLiftsTheFinger) {
    writeFile(dir + "/end_tap.zs",
              "wait-scene WelcomeLayer 700\ntap-button set1.png\nwait 30\ntap-button fr_set.png 2\n");
    RunResult r = runZorvane("--headless --script end_tap.zs --data-dir data", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(readFile(dir + "/data/settings.xml").find("key=\"isBgMusic\" value=\"false\""), std::string::npos);
}

// Every write is checked: a full disk (here a file size limit of 1 KiB, which fails writes the same
// way) or a path that cannot be made fails the run with 1 and one line naming the file, never a
// success with an empty or cut file.
TEST_F(CliDriver, FailedWritesExitWithOneNamingTheFile) {
    writeFile(dir + "/shot.zs", "wait 2\nscreenshot out.png\nwait 2\n");
    writeFile(dir + "/dump.zs", "wait 2\ndump one\ndump two\ndump three\nwait 2\n");
    const std::string full = "trap '' XFSZ; ulimit -f 2;";
    struct Case {
        std::string args, env, file;
    };
    const Case cases[] = {
        {"--frames 5 --dump-every 1 --dump out.jsonl", full, "out.jsonl"},
        {"--script dump.zs --dump out.jsonl", full, "out.jsonl"},
        {"--frames 5 --dump-every 1 --dump -", full, "standard output"},
        {"--frames 5 --dump no/such/dir/out.jsonl", "", "no/such/dir/out.jsonl"},
        {"--frames 5 --screenshot out.png", full, "out.png"},
        {"--frames 5 --screenshot no/such/dir/out.png", "", "no/such/dir/out.png"},
        {"--script shot.zs", full, "line 2: cannot write the screenshot out.png"},
    };
    for (const Case& c : cases) {
        std::remove((dir + "/out.png").c_str());
        RunResult r = runZorvane("--headless " + c.args, dir, c.env);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_TRUE(readFile(dir + "/out.png").empty()) << c.args << ": a cut picture was left";
    }
}

// What goes wrong in a headless run reaches stderr, not only the snapshots; routine lines do not.
TEST_F(CliDriver, HeadlessErrorsReachStderr) {
    RunResult fine = runZorvane("--headless --frames 700", dir);
    ASSERT_EQ(fine.code, 0);
    EXPECT_EQ(fine.err, "");
    RunResult noResources = runZorvane("--headless --frames 5 --resources /nonexistent", dir);
    EXPECT_NE(noResources.err.find("/nonexistent"), std::string::npos) << noResources.err;
    writeFile(dir + "/file", "not a directory");
    RunResult dataIsAFile = runZorvane("--headless --frames 700 --data-dir file", dir);
    EXPECT_NE(dataIsAFile.err.find("file"), std::string::npos) << dataIsAFile.err;
    EXPECT_NE(dataIsAFile.err.find("settings"), std::string::npos) << dataIsAFile.err;
    EXPECT_NE(dataIsAFile.err.find("cannot open the player record (file/userInfo.db)"), std::string::npos)
        << dataIsAFile.err;
}

TEST_F(CliDriver, FailedWaitSceneExitsWithThree) {
    writeFile(dir + "/s.zs", "wait-scene MainScene 30\n");
    RunResult r = runZorvane("--headless --script s.zs", dir);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    writeFile(dir + "/t.zs", "wait 2\ntap-button fight1.png\n");
    r = runZorvane("--headless --script t.zs", dir);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

// Two autopilot runs with one seed give the same bytes, and the run really went into a battle.
TEST_F(CliDriver, SameSeedSameSnapshots) {
    const std::string args = "--headless --autoplay --seed 7 --frames 4200 --dump-every 150 --dump ";
    RunResult a = runZorvane(args + "a.jsonl", dir);
    RunResult b = runZorvane(args + "b.jsonl", dir);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    std::string da = readFile(dir + "/a.jsonl"), db = readFile(dir + "/b.jsonl");
    ASSERT_FALSE(da.empty());
    EXPECT_TRUE(da == db) << "the two dumps differ";
    // The seed is really used: another one plays another game.
    RunResult other = runZorvane("--headless --autoplay --seed 8 --frames 4200 --dump-every 150 --dump e.jsonl", dir);
    ASSERT_EQ(other.code, 0) << other.err;
    EXPECT_FALSE(readFile(dir + "/e.jsonl") == da) << "seeds 7 and 8 gave the same dump";
    auto snaps = parseLines(da);
    bool battle = false;
    for (const auto& s : snaps) battle = battle || s.contains("battle");
    EXPECT_TRUE(battle);

    // A scripted battle, too.
    const std::string scripted =
        "--headless --seed 5 --dump-every 60 --script " + shellQuote(scenario("classic_lost.zs")) + " --dump ";
    ASSERT_EQ(runZorvane(scripted + "c.jsonl", dir).code, 0);
    ASSERT_EQ(runZorvane(scripted + "d.jsonl", dir).code, 0);
    std::string dc = readFile(dir + "/c.jsonl");
    EXPECT_FALSE(dc.empty());
    EXPECT_TRUE(dc == readFile(dir + "/d.jsonl")) << "the two scripted dumps differ";
}

// Through the same touch path as a finger: classic and timed battles in turn, each one lost and
// left through the results panel's back button.
TEST_F(CliDriver, AutopilotPlaysBothModesInTurn) {
    RunResult r = runZorvane("--headless --autoplay --frames 60000 --dump-every 30 --dump ap.jsonl", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> battles;
    bool results = false, backToMenu = false;
    std::string last;
    for (const auto& s : parseLines(readFile(dir + "/ap.jsonl"))) {
        const std::string scene = s.at("scene").get<std::string>();
        if ((scene == "MainScene" || scene == "GameSpeed") && scene != last) battles.push_back(scene);
        if (s.at("overlays").size() > 0 && s.at("overlays").at(0).get<std::string>() == "GameoverLayer") results = true;
        if (results && scene == "WelcomeLayer") backToMenu = true;
        if (scene != "transition") last = scene;
    }
    ASSERT_GE(battles.size(), 2u);
    for (size_t i = 0; i < battles.size(); ++i) EXPECT_EQ(battles.at(i), i % 2 == 0 ? "MainScene" : "GameSpeed") << i;
    EXPECT_TRUE(results);
    EXPECT_TRUE(backToMenu);
}

// Routine lines (the record's column count on every menu visit) reach stderr only with --verbose;
// the snapshot's log has them either way.
TEST_F(CliDriver, RoutineLogLinesOnlyWhenVerbose) {
    writeFile(dir + "/menu.zs", "wait-scene WelcomeLayer 700\ndump menu\n");
    RunResult quiet = runZorvane("--headless --script menu.zs --dump=-", dir);
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(quiet.out.find("n_column:7"), std::string::npos);
    RunResult verbose = runZorvane("--headless --verbose --script menu.zs", dir);
    ASSERT_EQ(verbose.code, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("n_column:7"), std::string::npos) << verbose.err;
}

}  // namespace

namespace {

// Two copies of the game on one data directory, started together: each plays a classic battle to its
// results panel, goes back to the menu and switches the music off and on. The best on record is never
// below the higher of the two results, and settings.xml always parses, whoever saved last. Seeded, so
// each race plays the same two battles every time; the timing between the two is the machine's.
TEST_F(CliDriver, TwoCopiesOnOneDataDirectoryKeepTheHigherBestAndWholeSettings) {
    writeFile(dir + "/race.zs",
              "wait-scene WelcomeLayer 700\nwait 20\ntap-button fight1.png\nwait-scene GameoverLayer 20000\n"
              "dump over\ntap-button btnback1.png\nwait-scene WelcomeLayer 200\nwait 20\ntap-button set1.png\n"
              "wait-scene setLayer 10\nwait 30\n"
              "tap-button fr_set.png 2\nwait 1\ntap-button fr_set.png 1\nwait 1\n"
              "tap-button fr_set.png 2\nwait 1\ntap-button fr_set.png 1\nwait 1\n"
              "tap-button fr_set.png 2\nwait 1\ntap-button fr_set.png 1\nwait 1\nquit\n");
    constexpr int kRaces = 24;
    int lowered = 0, broken = 0, failedSaves = 0;
    std::atomic<int> partialReads{0}, reads{0};
    for (int race = 0; race < kRaces; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        const std::string data = dir + "/data" + std::to_string(race);
        int results[2] = {-1, -1};
        std::atomic<bool> racing{true};
        // A reader beside them: settings.xml, whenever it exists, is a whole file.
        std::thread reader([&] {
            while (racing) {
                std::ifstream in(data + "/settings.xml", std::ios::binary);
                if (in) {
                    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    ++reads;
                    if (text.find("</settings>") == std::string::npos) ++partialReads;
                }
                std::this_thread::yield();
            }
        });
        std::vector<std::thread> copies;
        for (int copy = 0; copy < 2; ++copy) {
            copies.emplace_back([&, copy] {
                const std::string cwd = data + "-" + std::to_string(copy);
                std::filesystem::create_directories(cwd);
                const int seed = 11 + race * 2 + copy;
                RunResult r =
                    runZorvane("--headless --seed " + std::to_string(seed) + " --data-dir " + shellQuote(data) +
                                   " --script " + shellQuote(dir + "/race.zs") + " --dump out.jsonl",
                               cwd);
                EXPECT_EQ(r.code, 0) << r.err;
                if (r.err.find("cannot save") != std::string::npos) ++failedSaves;
                auto snaps = byLabel(parseLines(readFile(cwd + "/out.jsonl")));
                if (snaps.count("over")) results[copy] = snaps.at("over").at("results").at("value").get<int>();
            });
        }
        for (auto& t : copies) t.join();
        racing = false;
        reader.join();
        ASSERT_GE(results[0], 0);
        ASSERT_GE(results[1], 0);
        const std::string db = data + "/userInfo.db";
        int best = -1;
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                h, "select bestscore from userInfo",
                [](void* out, int, char** v, char**) {
                    *static_cast<int*>(out) = v[0] ? std::atoi(v[0]) : -1;
                    return 0;
                },
                &best, nullptr);
        sqlite3_close(h);
        if (best < std::max(results[0], results[1])) ++lowered;
        EXPECT_EQ(best, std::max(results[0], results[1])) << results[0] << " and " << results[1];
        const std::string settings = readFile(data + "/settings.xml");
        if (settings.find("<settings>") == std::string::npos || settings.find("</settings>") == std::string::npos ||
            settings.find("key=\"isBgMusic\" value=\"true\"") == std::string::npos)
            ++broken;
    }
    EXPECT_EQ(lowered, 0) << "races whose stored best went below the higher result";
    EXPECT_EQ(broken, 0) << "races that left settings.xml unreadable";
    EXPECT_EQ(failedSaves, 0) << "copies that could not save their settings";
    EXPECT_EQ(partialReads, 0) << "reads of settings.xml, of " << reads << ", that found it empty or cut";
}

}  // namespace
