#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return w;
}

TEST(CliOptions, ParsesEveryOption) {
    auto r = parseOptions(words("--headless --data-dir /d --resources /r --seed 42 --autoplay --frames 7 "
                                "--script s.zs --dump - --dump-every 3 --screenshot x.png"));
    ASSERT_TRUE(r.ok()) << r.error;
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.resources, "/r");
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.frames, 7);
    EXPECT_EQ(o.script, "s.zs");
    EXPECT_EQ(o.dump, "-");
    EXPECT_EQ(o.dumpEvery, 3);
    EXPECT_EQ(o.screenshot, "x.png");

    auto d = parseOptions({});
    ASSERT_TRUE(d.ok());
    EXPECT_FALSE(d.options.headless);
    EXPECT_FALSE(d.options.seedGiven);
    EXPECT_EQ(d.options.frames, 600);

    auto w = parseOptions(words("--fullscreen --seed 0"));
    ASSERT_TRUE(w.ok()) << w.error;
    EXPECT_TRUE(w.options.fullscreen);
    EXPECT_TRUE(w.options.seedGiven);
    EXPECT_TRUE(parseOptions({"--help"}).options.help);
}

TEST(CliOptions, RejectsBadCommandLines) {
    struct Case {
        const char* line;
        const char* mentions;
    };
    const Case cases[] = {
        {"--bogus", "--bogus"},
        {"--seed", "--seed"},
        {"--seed abc", "abc"},
        {"--seed -1", "--seed"},
        {"--seed 99999999999", "--seed"},
        {"--headless --frames 1.5", "--frames"},
        {"--headless --frames -3", "--frames"},
        {"--frames 10", "--headless"},
        {"--script a.zs", "--headless"},
        {"--headless --fullscreen", "--fullscreen"},
        {"--headless --dump-every 5", "--dump"},
        {"--headless --data-dir", "--data-dir"},
    };
    for (const auto& c : cases) {
        auto r = parseOptions(words(c.line));
        EXPECT_FALSE(r.ok()) << c.line;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.line << " -> " << r.error;
    }
}

TEST(CliOptions, ResourcesFallBackBesideTheExecutable) {
    const std::string repo = ZORVANE_SOURCE_DIR;
    EXPECT_EQ(resolveResources("/given", repo + "/resources", "/x/bin/zorvane"), "/given");
    EXPECT_EQ(resolveResources("", repo + "/resources", "/x/bin/zorvane"), repo + "/resources");
    // Default missing: ../resources next to the executable (here: the repo's, seen from src/).
    EXPECT_EQ(resolveResources("", "/no/such/dir", repo + "/src/zorvane"), repo + "/src/../resources");
    EXPECT_EQ(resolveResources("", "/no/such/dir", "/no/where/zorvane"), "/no/such/dir");
}

}  // namespace
