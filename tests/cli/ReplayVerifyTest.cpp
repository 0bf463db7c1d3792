// zorvane --headless --replay FILE --verify on a battle the game recorded itself: the recorded and
// the replayed result printed and exit 0; every kind of bad file one clear line and exit 5.
#include <gtest/gtest.h>

#include <string>

#include "battle/Replay.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

class ReplayVerify : public TempDirTest {
protected:
    ReplayVerify() : TempDirTest("verify") {}
};

TEST_F(ReplayVerify, PassesOnARecordedBattleAndFailsClearlyOnEachBadKind) {
    // The autopilot plays battles; each one leaves its replay in the data directory.
    RunResult played = runZorvane("--headless --autoplay --seed 3 --frames 20000 --data-dir data", dir);
    ASSERT_EQ(played.code, 0) << played.err;
    const std::string good = readFile(dir + "/data/replay-classic.zrpl");
    ASSERT_FALSE(good.empty());
    ReplayRead read = decodeReplay(good);
    ASSERT_TRUE(read.ok()) << read.error;

    RunResult ok = runZorvane("--headless --replay data/replay-classic.zrpl --verify", dir);
    EXPECT_EQ(ok.code, 0) << ok.err;
    const std::string result = "classic battle, score " + std::to_string(read.replay.result) + "\n";
    EXPECT_EQ(ok.out, "recorded: " + result + "replayed: " + result);
    EXPECT_EQ(ok.err, "");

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
        {"other-rules", reencoded([](Replay& r) { r.rules = kRulesVersion + 1; }), "cannot be watched by this version"},
        {"bad-checksum", damaged, "checksum does not match"},
        {"cut", good.substr(0, good.size() - 7), "cut short"},
        {"hostile-size", hostile, "beyond any battle"},
        {"not-a-replay", "hello\n", "not a Zorvane replay"},
        {"wrong-result", reencoded([](Replay& r) { r.result += 2; }), "did not give its recorded result"},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(c.name) + ".zrpl";
        writeFile(dir + "/" + file, c.bytes);
        RunResult r = runZorvane("--headless --replay " + file + " --verify", dir);
        EXPECT_EQ(r.code, 5) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line: " << r.err;
    }
    RunResult missing = runZorvane("--headless --replay none.zrpl --verify", dir);
    EXPECT_EQ(missing.code, 5);
    EXPECT_NE(missing.err.find("none.zrpl: cannot read the replay"), std::string::npos) << missing.err;
    EXPECT_EQ(runZorvane("--headless --verify", dir).code, 2);
}

}  // namespace
