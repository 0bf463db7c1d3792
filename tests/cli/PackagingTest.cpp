// The installed game and its packaging files: an install into a scratch prefix plays from its own
// data with no path of the build in it, missing data is one line and its own exit code, and the
// desktop entry, metainfo and man page are valid and agree with --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class Packaging : public TempDirTest {
protected:
    Packaging() : TempDirTest("install") {}
};

TEST_F(Packaging, InstalledGamePlaysFromItsOwnPrefixAndNamesMissingData) {
    const std::string prefix = dir + "/prefix";
    RunResult install = runShell("timeout 60 " + shellQuote(ZORVANE_CMAKE) + " --install " +
                                       shellQuote(ZORVANE_BUILD_DIR) + " --strip --prefix " + shellQuote(prefix),
                                   dir);
    ASSERT_EQ(install.code, 0) << install.err;
    const std::string exe = prefix + "/bin/zorvane";
    for (const char* file : {"share/zorvane/shoot.plist", "share/zorvane/icon.png", "share/applications/zorvane.desktop",
                             "share/icons/hicolor/scalable/apps/zorvane.svg",
                             "share/icons/hicolor/48x48/apps/zorvane.png", "share/man/man6/zorvane.6",
                             "share/doc/zorvane/LICENSE", "share/doc/zorvane/LICENSE.assets"})
        EXPECT_FALSE(readFile(prefix + "/" + file).empty()) << file;
    const std::string binary = readFile(exe);
    ASSERT_FALSE(binary.empty());
#ifndef ZORVANE_SANITIZED
    // Nothing of the build tree is built into the binary (a sanitizer build names its sources).
    EXPECT_EQ(binary.find(ZORVANE_SOURCE_DIR), std::string::npos);
    EXPECT_EQ(binary.find(ZORVANE_BUILD_DIR), std::string::npos);
#endif

    writeFile(dir + "/menu.zs", "wait-scene WelcomeLayer 700\ndump menu\n");
    RunResult play = runShell("timeout 60 " + shellQuote(exe) + " --headless --script menu.zs --dump=-", dir);
    ASSERT_EQ(play.code, 0) << play.err;
    auto snaps = jsonlite::parseLines(play.out);
    ASSERT_EQ(snaps.size(), 1u) << play.out;
    EXPECT_EQ(snaps[0]["scene"].s, "WelcomeLayer");
    for (const auto& line : snaps[0]["log"].a) EXPECT_EQ(line.s.find("cannot"), std::string::npos) << line.s;
    RunResult version = runShell(shellQuote(exe) + " --version", dir);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("zorvane ") + ZORVANE_VERSION + "\n");

    // Without its data the game does not start: one line naming every directory searched.
    ASSERT_EQ(std::system(("rm -rf " + shellQuote(prefix + "/share/zorvane")).c_str()), 0);
    for (const std::string& args : {std::string("--headless --frames=1"), std::string("")}) {
        RunResult missing = runShell("timeout 30 " + shellQuote(exe) + " " + args, dir);
        EXPECT_EQ(missing.code, exitNoGameData) << args;
        EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
        EXPECT_NE(missing.err.find(prefix + "/bin/../share/zorvane"), std::string::npos) << missing.err;
        EXPECT_NE(missing.err.find(prefix + "/bin/resources"), std::string::npos) << missing.err;
    }
    RunResult given = runShell(shellQuote(exe) + " --headless --resources=" + shellQuote(dir + "/none"), dir);
    EXPECT_EQ(given.code, exitNoGameData);
    EXPECT_NE(given.err.find(dir + "/none"), std::string::npos) << given.err;
}

// Every option and exit code that --help lists is in the man page, and the page renders cleanly.
TEST_F(Packaging, ManPageAgreesWithHelp) {
    const std::string page = readFile(std::string(ZORVANE_SOURCE_DIR) + "/dist/zorvane.6");
    ASSERT_FALSE(page.empty());
    auto roff = [](std::string s) {  // how a dash is written in the page
        std::string out;
        for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const std::string help = usageText();
    size_t at = 0;
    int options = 0;
    while ((at = help.find("--", at)) != std::string::npos) {
        size_t end = help.find_first_of(" =,\n", at);
        std::string option = help.substr(at, end - at);
        at = end;
        if (option == "--") continue;
        ++options;
        // Listed as a whole word (--dump is not found in --dump-every).
        bool listed = false;
        for (size_t p = page.find(roff(option)); p != std::string::npos && !listed; p = page.find(roff(option), p + 1)) {
            char next = page[p + roff(option).size()];
            listed = next == ' ' || next == '=' || next == '\n' || next == '"';
        }
        EXPECT_TRUE(listed) << option;
    }
    EXPECT_GT(options, 10);
    for (int code : {exitOk, exitNoDisplayOrWriteFailed, exitBadCommandLine, exitScriptTimedOut, exitNoGameData,
                     exitReplayMismatch}) {
        EXPECT_NE(help.find("  " + std::to_string(code) + "  "), std::string::npos) << code;
        EXPECT_NE(page.find(".B " + std::to_string(code) + "\n"), std::string::npos) << code;
    }
    EXPECT_NE(page.find("\"Zorvane " + std::string(ZORVANE_VERSION) + "\""), std::string::npos);
    if (!haveTool("groff")) GTEST_SKIP() << "groff is not installed";
    RunResult render = runShell("groff -man -Tutf8 -ww -z " +
                                      shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/dist/zorvane.6"),
                                  dir);
    EXPECT_EQ(render.code, 0);
    EXPECT_EQ(render.err, "");
}

TEST_F(Packaging, DesktopEntryAndMetainfoValidate) {
    if (!haveTool("desktop-file-validate") || !haveTool("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
    RunResult desktop = runShell(
        "desktop-file-validate " + shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/dist/zorvane.desktop"), dir);
    EXPECT_EQ(desktop.code, 0) << desktop.out << desktop.err;
    EXPECT_EQ(desktop.out + desktop.err, "");
    RunResult meta = runShell("timeout 60 appstreamcli validate --no-net " + shellQuote(ZORVANE_METAINFO), dir);
    EXPECT_EQ(meta.code, 0) << meta.out << meta.err;
}

}  // namespace
