// zorvane --headless --replay FILE --verify on the battles the game recorded itself (the latest of
// each mode kept as its own file): the recorded and the replayed result printed and exit 0; every
// kind of bad file, or a file that cannot be read, one clear line of printable text and exit 5.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "battle/Replay.h"
#include "play/ReplayFile.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

class ReplayVerify : public TempDirTest {
protected:
    ReplayVerify() : TempDirTest("verify") {}
};

TEST_F(ReplayVerify, PassesOnARecordedBattleAndFailsClearlyOnEachBadKind) {
    // The autopilot plays a classic battle, then a timed one; each leaves its replay in the data directory.
    RunResult played = runZorvane(
        "--headless --autoplay --seed 3 --data-dir data --script " + shellQuote(scenario("timed_lost.zs")), dir);
    ASSERT_EQ(played.code, 0) << played.err;
    ReplayRead read;
    for (int mode : {1, 0}) {
        const std::string file = mode == 0 ? "data/replay-classic.zrpl" : "data/replay-timed.zrpl";
        read = decodeReplay(readFile(dir + "/" + file));
        ASSERT_TRUE(read.ok()) << file << ": " << read.error;
        EXPECT_EQ(read.replay.mode, mode) << file;
        RunResult ok = runZorvane("--headless --replay " + file + " --verify", dir);
        EXPECT_EQ(ok.code, 0) << ok.err;
        const std::string result = describeResult(mode, read.replay.result) + "\n";
        EXPECT_EQ(ok.out, "recorded: " + result + "replayed: " + result);
        EXPECT_EQ(ok.err, "");
    }
    const std::string good = readFile(dir + "/data/replay-classic.zrpl");

    auto reencoded = [&](auto change) {
        Replay r = read.replay;
        change(r);
        return encodeReplay(r);
    };
    std::string damaged = good;
    damaged[good.size() / 2] = char(damaged[good.size() / 2] ^ 0x01);
    std::string hostile = good;
    hostile.replace(5, 4, "\xff\xff\xff\x7f");
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"other-rules", reencoded([](Replay& r) { r.rules = kRulesVersion - 1; }), "cannot be watched by this version"},
        {"escape-codes", reencoded([](Replay& r) { r.version = "0.1\x1b]0;owned\x07\x1b[2J"; }), "not printable"},
        {"bad-checksum", damaged, "checksum does not match"},
        {"cut", good.substr(0, good.size() - 7), "cut short"},
        {"hostile-size", hostile, "beyond any battle"},
        {"not-a-replay", "hello\n", "not a Zorvane replay"},
        {"wrong-result", reencoded([](Replay& r) { r.result += 2; }), "did not give its recorded result"},
        {"altered-touches", reencoded([](Replay& r) {
             for (ReplayTouch& t : r.touches)
                 if (t.frame >= r.touches[r.touches.size() / 3].frame) t.at.x += 9;
         }),
         "the replay parted from its battle at frame "},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(c.name) + ".zrpl";
        writeFile(dir + "/" + file, c.bytes);
        RunResult r = runZorvane("--headless --replay " + file + " --verify", dir);
        EXPECT_EQ(r.code, 5) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line: " << r.err;
        for (char ch : r.err.substr(0, r.err.size() - 1))
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.name << ": " << r.err;
    }
    // Files that are no replay, or cannot be read: a line, never an abort, and nothing read past the limit.
    writeFile(dir + "/huge.zrpl", "");
    std::filesystem::resize_file(dir + "/huge.zrpl", Replay::kLargestFile + 1ull);
    const struct {
        const char* path;
        const char* says;
    } unread[] = {
        {"none.zrpl", "none.zrpl: cannot read the replay: No such file or directory"},
        {"data", "data: cannot read the replay: not a file"},
        {"/proc/self/mem", "/proc/self/mem: cannot read the replay: Input/output error"},
        {"huge.zrpl", "huge.zrpl: not a Zorvane replay (16777230 bytes, more than any battle needs)"},
    };
    for (const auto& c : unread) {
        RunResult r = runZorvane("--headless --replay " + std::string(c.path) + " --verify", dir);
        EXPECT_EQ(r.code, 5) << c.path << ": " << r.err;
        EXPECT_EQ(r.err, "zorvane: " + std::string(c.says) + "\n");
    }
    EXPECT_EQ(runZorvane("--headless --verify", dir).code, 2);
    // The window refuses a replay of other rules before it opens, in the same line.
    RunResult window = runZorvane("--replay other-rules.zrpl", dir);
    EXPECT_EQ(window.code, 5) << window.err;
    EXPECT_NE(window.err.find("other-rules.zrpl: played by the game's rules of version"), std::string::npos)
        << window.err;
}

}  // namespace
