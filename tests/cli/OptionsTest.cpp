/*
 * Checks the command line parser and the search for the game's data directory by calling them
 * directly, without starting the game. Parser tests split a line into words, or pass the arguments
 * as a list, and look at the resulting options or at the error text. The search test builds a
 * small directory tree under /tmp and adds to it step by step, so each lookup there depends on the
 * files made before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace {

// Splits at spaces only, with no quoting, and drops empty pieces, so repeated or trailing spaces
// add no argument: "a  b " gives "a" and "b". Arguments that hold a space or are empty have to be
// passed to parseOptions as a list.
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
    auto r =
        parseOptions(words("--headless --data-dir /d --resources /r --seed 42 --autoplay --frames 7 "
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

    // An empty command line is valid and shows the defaults; d is used again below for the default
    // renderer.
    auto d = parseOptions({});
    ASSERT_TRUE(d.ok());
    EXPECT_FALSE(d.options.headless);
    EXPECT_FALSE(d.options.seedGiven);
    EXPECT_EQ(d.options.frames, 600);

    // Seed 0 is a real choice: seedGiven, not a nonzero seed, tells it from no seed at all.
    auto w = parseOptions(words("--fullscreen --seed 0"));
    ASSERT_TRUE(w.ok()) << w.error;
    EXPECT_TRUE(w.options.fullscreen);
    EXPECT_TRUE(w.options.seedGiven);
    EXPECT_TRUE(parseOptions({"--help"}).options.help);

    EXPECT_EQ(d.options.renderer, RendererOption::Auto);
    const std::pair<const char*, RendererOption> renderers[] = {
        {"--renderer=auto", RendererOption::Auto},
        {"--renderer=software", RendererOption::Software},
        {"--renderer=gpu", RendererOption::Gpu},
    };
    for (const auto& [line, which] : renderers) {
        auto p = parseOptions({line});
        ASSERT_TRUE(p.ok()) << line << ": " << p.error;
        EXPECT_EQ(p.options.renderer, which) << line;
    }
}

// The usual forms: --opt=value, short flags (bundled too), -- ending the options.
TEST(CliOptions, AcceptsTheUsualForms) {
    // The closing "--" has nothing after it and is accepted; a word following it is refused, as
    // the bad command lines below show.
    auto r = parseOptions(words("--headless --seed=7 --frames=12 --dump=- --resources=/r -- "));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.frames, 12);
    EXPECT_EQ(r.options.dump, "-");
    EXPECT_EQ(r.options.resources, "/r");
    // A value that starts with a dash or holds '=' is still the value.
    auto v = parseOptions({"--headless", "--script", "-", "--screenshot=a=b.png"});
    ASSERT_TRUE(v.ok()) << v.error;
    EXPECT_EQ(v.options.script, "-");
    EXPECT_EQ(v.options.screenshot, "a=b.png");
    EXPECT_TRUE(parseOptions({"-h"}).options.help);
    EXPECT_TRUE(parseOptions({"-V"}).options.version);
    EXPECT_TRUE(parseOptions({"--version"}).options.version);
    // One dash with two letters sets both flags, the same as -f -V.
    auto s = parseOptions({"-fV"});
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_TRUE(s.options.fullscreen);
    EXPECT_TRUE(s.options.version);
    EXPECT_TRUE(parseOptions({"-f", "--verbose"}).options.verbose);
}

TEST(CliOptions, RejectsBadCommandLines) {
    // mentions is the part of the line the error has to name, so that the message points at the
    // culprit and not just at a failure.
    struct Case {
        const char* line;
        const char* mentions;
    };
    // Besides unknown names and missing or malformed values, these cover combinations: --frames,
    // --script and --check-replays need --headless, --dump-every needs --dump, and --fullscreen
    // and --renderer are refused with --headless. 99999999999 is made of digits but is more than
    // 32 bits hold. In -fq the valid f must not hide the unknown q, and after "--" even --help is
    // a stray argument.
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
        {"--check-replays", "--headless"},
        {"--headless --fullscreen", "--fullscreen"},
        {"--renderer=opengl", "opengl"},
        {"--renderer", "--renderer"},
        {"--headless --renderer=software", "--renderer"},
        {"--headless --dump-every 5", "--dump"},
        {"--headless --data-dir", "--data-dir"},
        {"--resources=", "--resources"},
        {"--headless=yes", "--headless"},
        {"--seed=x", "x"},
        {"-x", "-x"},
        {"-fq", "-q"},
        {"stray", "stray"},
        {"-- --help", "--help"},
    };
    for (const auto& c : cases) {
        auto r = parseOptions(words(c.line));
        EXPECT_FALSE(r.ok()) << c.line;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.line << " -> " << r.error;
    }
}

// The lookup relative to the executable: the installed data directory first, then the build
// tree's link beside the binary; a directory counts only when it holds the atlas.
TEST(CliOptions, ResourcesAreFoundRelativeToTheExecutable) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zorvane-lookup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    auto mkdirs = [](const std::string& path) { std::filesystem::create_directories(path); };
    auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
    // Never created: the lookup works from the directory part of this path alone.
    const std::string exe = root + "/bin/zorvane";
    mkdirs(root + "/bin");
    mkdirs(root + "/share/zorvane");  // a data directory without its atlas does not count

    // An empty first argument stands for no --resources given, which turns on the search beside
    // the executable.
    ResourceSearch none = findResources("", exe, "../share/zorvane");
    EXPECT_FALSE(none.found());
    // Places are listed in the order tried and as joined, with the ".." left in, so the expected
    // strings must not be normalized.
    EXPECT_EQ(none.searched, (std::vector<std::string>{root + "/bin/../share/zorvane", root + "/bin/resources"}));
    std::string message = missingResourcesMessage(none);
    EXPECT_EQ(message.find('\n'), std::string::npos);
    for (const auto& dir : none.searched) EXPECT_NE(message.find(dir), std::string::npos) << message;

    // The second place alone has the atlas now, so the search must pass over the share directory
    // that exists without one.
    mkdirs(root + "/bin/resources");
    touch(root + "/bin/resources/shoot.plist");
    EXPECT_EQ(findResources("", exe, "../share/zorvane").dir, root + "/bin/resources");
    // Both places qualify from here on, which is what shows that the installed directory wins.
    touch(root + "/share/zorvane/shoot.plist");
    EXPECT_EQ(findResources("", exe, "../share/zorvane").dir, root + "/bin/../share/zorvane");

    // The option alone is looked at, found or not.
    EXPECT_EQ(findResources(root + "/bin/resources", exe, "../share/zorvane").dir, root + "/bin/resources");
    // root/bin exists but holds no atlas itself. Both usual places have one by now, so not finding
    // any proves there is no falling back from a given directory.
    ResourceSearch given = findResources(root + "/bin", exe, "../share/zorvane");
    EXPECT_FALSE(given.found());
    EXPECT_EQ(given.searched, std::vector<std::string>{root + "/bin"});
    std::filesystem::remove_all(root);
}

}  // namespace
