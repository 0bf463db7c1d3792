// Replays against the battles they came from, frame by frame, with battles made the ways players
// make them: the trial script's batches must all verify, with the moments a player brings into a
// battle, and the check must see a replay that is not its battle.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

int figure(const std::string& text, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(name + " ([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

// Batches of 25 battles (five sessions each: menu, RETRY, menu in the other mode, RETRY twice, then
// BEST BATTLES; finger, keys and pad in turn), run as separate tests so they go in parallel.
class ReplayTrials : public TempDirTest, public ::testing::WithParamInterface<int> {
protected:
    ReplayTrials() : TempDirTest("trials") {}
};

TEST_P(ReplayTrials, EveryReplayIsItsBattleInEveryFrame) {
    const std::string cmd =
        "timeout -k 5 240 " + shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/scripts/replay-trials") +
        " --battles 25 --jobs 1 --first " + std::to_string(GetParam()) + " " + shellQuote(ZORVANE_BINARY);
    RunResult r = runShell(cmd, dir);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(figure(r.out, "trials:"), 25) << r.out;
    EXPECT_EQ(figure(r.out, "\\),"), 25) << "verified in every frame: " << r.out;
    EXPECT_NE(r.out.find(" 0 parted; 0 of 5 sessions failed"), std::string::npos) << r.out;
    // The battles had what players bring into them.
    for (const char* moment : {"pauses", "bombs", "double shots", "background"})
        EXPECT_GE(figure(r.out, moment), 1) << moment << ": " << r.out;
}

INSTANTIATE_TEST_SUITE_P(Batches, ReplayTrials, ::testing::Values(1, 26, 51, 76));

class ReplayCheck : public TempDirTest {
protected:
    ReplayCheck() : TempDirTest("check") {}
};

// Two runs on one data directory play a battle each from the same seed, steered differently; BEST
// BATTLES then lists both, and the second run watches them: its own is as played, the first one's
// has the seed of the second run's battle but is another battle, and must be caught where it parts.
TEST_F(ReplayCheck, AReplayOfAnotherBattleIsCaughtAtTheFrameItParts) {
    auto session = [](int player) {
        return "wait-scene WelcomeLayer 700\ntap-button fight1.png\nplay touch " + std::to_string(player) +
               " 100000\ntap-button btnback1.png\nwait-scene WelcomeLayer 300\n";
    };
    writeFile(dir + "/first.zs", session(3));
    writeFile(dir + "/second.zs", session(4) +
                                      "tap-button btnbest1.png\nwait-scene BattleHistoryLayer 300\n"
                                      "tap-button historyrow1.png 1\nwait-scene WatchLayer 100\n"
                                      "wait-scene BattleHistoryLayer 100000\n"
                                      "tap-button historyrow1.png 2\nwait-scene WatchLayer 100\n"
                                      "wait-scene BattleHistoryLayer 100000\n");
    RunResult first = runZorvane("--headless --data-dir data --seed 5 --script first.zs", dir);
    ASSERT_EQ(first.code, 0) << first.err;
    RunResult second = runZorvane("--headless --data-dir data --seed 5 --check-replays --script second.zs", dir);
    EXPECT_EQ(second.code, 5) << second.out << second.err;
    EXPECT_NE(second.out.find("battles played: 1 "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("replays watched: 2, as played: 1, parted: 1"), std::string::npos) << second.out;
    EXPECT_TRUE(std::regex_match(second.err, std::regex("zorvane: the replay of the classic battle with seed 5 parted "
                                                        "from it at frame [0-9]+\n")))
        << second.err;
    // Without the check the same run is fine: watching another battle is no fault of the game's.
    RunResult plain = runZorvane("--headless --data-dir data --seed 5 --script second.zs", dir);
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
}

// The menu slides a battle in for its first second; untouched, these seeds' battles meet their
// first enemy while the scene still moves, and must hit it as their replays (no slide) do.
TEST_F(ReplayCheck, UntouchedBattlesFromTheMenuAreTheirReplaysFromTheFirstFrame) {
    for (const char* button : {"fight1.png", "fight2_1.png"}) {
        writeFile(dir + "/idle.zs", std::string("wait-scene WelcomeLayer 700\ntap-button ") + button +
                                        "\nwait-scene GameoverLayer 100000\ntap-button btnwatch1.png\n"
                                        "wait-scene WatchLayer 100\nwait-scene GameoverLayer 100000\n");
        for (int seed : {13, 21, 29, 30, 32}) {
            RunResult r =
                runZorvane("--headless --seed " + std::to_string(seed) + " --check-replays --script idle.zs", dir);
            EXPECT_EQ(r.code, 0) << button << " seed " << seed << ": " << r.err;
            EXPECT_NE(r.out.find("replays watched: 1, as played: 1,"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
