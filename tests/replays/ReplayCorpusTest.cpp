// The kept replays (tests/replays/runs), recorded by the game from the menu, by RETRY, in both modes,
// with pauses, bombs and double shots: each must replay by this build to its recorded result and
// end on its recorded battle, as long as the rules version is the one they were recorded by. A
// change that moves them without a new rules version fails here; with a new one, they are refused
// as a replay of other rules is, and tests/replays/record records them again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/Replay.h"
#include "play/ReplayFile.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

const std::string kKept = std::string(ZORVANE_SOURCE_DIR) + "/tests/replays/";

std::vector<std::string> keptNames() {
    std::vector<std::string> names;
    std::ifstream in(kKept + "runs");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name && name[0] != '#') names.push_back(name);
    }
    return names;
}

std::string lastLine(const std::string& text) {
    std::istringstream in(text);
    std::string last;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) last = l;
    return last;
}

class KeptReplays : public TempDirTest {
protected:
    KeptReplays() : TempDirTest("kept") {}
};

TEST_F(KeptReplays, EachReplaysToItsResultAndItsLastBattleStateByTheseRules) {
    const std::vector<std::string> names = keptNames();
    ASSERT_GE(names.size(), 3u);
    bool classic = false, timed = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string file = kKept + name + ".zrpl";
        ReplayRead read = loadReplayFile(file);
        ASSERT_TRUE(read.ok()) << read.error;
        (read.replay.mode == 0 ? classic : timed) = true;
        RunResult run = runZorvane("--headless --replay " + shellQuote(file) + " --verify --dump end.jsonl", dir);
        if (read.replay.rules != kRulesVersion) {
            // Never played as this version's battle: refused in one line.
            EXPECT_EQ(run.code, 5);
            EXPECT_NE(run.err.find("cannot be watched by this version"), std::string::npos) << run.err;
            ADD_FAILURE() << "recorded by the rules of version " << read.replay.rules << ", this build plays by "
                          << kRulesVersion << ": record the kept replays again (tests/replays/record)";
            continue;
        }
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string result = describeResult(read.replay.mode, read.replay.result) + "\n";
        EXPECT_EQ(run.out, "recorded: " + result + "replayed: " + result);
        const auto want = nlohmann::json::parse(readFile(kKept + name + ".end.json"));
        const auto got = nlohmann::json::parse(lastLine(readFile(dir + "/end.jsonl")));
        EXPECT_EQ(got.at("frame"), want.at("frame"));
        EXPECT_EQ(got.at("battle"), want.at("battle")) << "the battle the replay ends on";
    }
    EXPECT_TRUE(classic && timed) << "both modes are kept";
}

}  // namespace
