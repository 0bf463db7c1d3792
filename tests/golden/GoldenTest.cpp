// The golden runs (tests/golden/runs) replayed through the built zorvane --headless: their snapshots
// and frames must match the recorded ones byte for byte. A mismatch names the first differing line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

// One entry of the runs list. The name picks both the recorded .jsonl and the run's own directory;
// args holds a space before each word, so it can be appended straight to the fixed options.
struct GoldenRun {
    std::string name, args;
};

const std::string kGolden = std::string(ZORVANE_SOURCE_DIR) + "/tests/golden/";

std::vector<GoldenRun> goldenRuns() {
    std::vector<GoldenRun> runs;
    std::ifstream in(kGolden + "runs");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        GoldenRun run;
        // The extraction fails on a blank line, so name[0] is looked at only when there is a name.
        if (!(words >> run.name) || run.name[0] == '#') continue;
        // A word such as @x becomes the quoted path of scenario x; other words pass as written.
        for (std::string w; words >> w;) run.args += " " + (w[0] == '@' ? shellQuote(scenario(w.substr(1))) : w);
        runs.push_back(run);
    }
    return runs;
}

// A final newline adds no empty entry: "a\n" and "a" both give one line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// "" when equal, else where they first part.
std::string firstDifference(const std::string& want, const std::string& got) {
    if (want == got) return "";
    auto a = lines(want), b = lines(got);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x != y) return "line " + std::to_string(i + 1) + "\n  golden: " + x + "\n  now:    " + y;
    }
    return "same lines, different bytes (line endings?)";
}

TEST(Golden, RunsReplayByteForByte) {
    const std::string dir = makeTempDir("golden");
    ASSERT_FALSE(dir.empty());
    const auto runs = goldenRuns();
    // A missing or empty list would otherwise pass with nothing compared.
    ASSERT_FALSE(runs.empty());
    for (const GoldenRun& run : runs) {
        const std::string at = dir + "/" + run.name;
        // Plain mkdir fails on an existing directory, so a name listed twice stops the test here.
        ASSERT_EQ(std::system(("mkdir " + shellQuote(at)).c_str()), 0);
        RunResult r = runZorvane("--headless --data-dir data --dump run.jsonl" + run.args, at, "", 120);
        ASSERT_EQ(r.code, 0) << run.name << ": " << r.err;
        EXPECT_EQ(firstDifference(readFile(kGolden + run.name + ".jsonl"), readFile(at + "/run.jsonl")), "")
            << run.name;
    }
    // Frames: the recorded hashes, checked against the files the runs wrote.
    const std::string check = "cd " + shellQuote(dir) + " && sha256sum --quiet -c " +
                              shellQuote(kGolden + "frames.sha256") + " >" + shellQuote(dir + "/frames.out") + " 2>&1";
    // The names in frames.sha256 resolve from the temporary directory, hence the cd.
    EXPECT_EQ(std::system(check.c_str()), 0) << readFile(dir + "/frames.out");
    // After a failure the outputs stay for inspection.
    if (!HasFailure()) removeTree(dir);
}

}  // namespace
