// bench/windowed: it measures on the CPUs it is given (the last two of them by default), and a
// program that ends before its window is over fails the run instead of giving figures. The program
// measured is a stand-in that notes the CPUs it may run on and ends after a second.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

class BenchWindowed : public TempDirTest {
protected:
    BenchWindowed() : TempDirTest("windowed") {}
};

TEST_F(BenchWindowed, TakesTheCpusItIsGivenAndADeadRunFails) {
    for (const char* tool : {"Xvfb", "taskset", "cc"})
        if (runShell(std::string("command -v ") + tool + " >/dev/null", dir).code != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps --bench)";
    if (sysconf(_SC_NPROCESSORS_ONLN) < 4) GTEST_SKIP() << "fewer than 4 CPUs";
    const std::string game = dir + "/game";
    writeStub(game, "[ \"$1\" = --help ] && exit 0\n"
                    "awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status > " + shellQuote(dir + "/cpus") +
                    "\nsleep 1\nexit 3\n");
    const struct {
        const char *timing, *when;
    } cases[] = {{"--warmup 2 --seconds 1", "during its warm-up"}, {"--warmup 0 --seconds 3", "during the measurement"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const RunResult r = runShell("timeout 60 taskset -c 1-3 " +
                                         shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/bench/windowed") +
                                         " --rounds 2 " + c.timing + " " + shellQuote(game),
                                     dir);
        EXPECT_EQ(readFile(dir + "/cpus"), "2-3\n");
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("windowed: " + game + " ended " + c.when +
                             " (exit status 3): no figures from a dead run\nwindowed: round 1 failed\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("medians"), std::string::npos) << r.out;
    }
}

}  // namespace
