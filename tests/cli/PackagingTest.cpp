// The installed game and its packaging files: an install into a scratch prefix, in this build's
// layout and in the others a distribution uses, plays from its own data with no path of the build
// in it and uninstalls without the build tree; missing data is one line and its own exit code; the
// desktop entry, metainfo and man page are valid and agree with --help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/Options.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

bool haveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

class Packaging : public TempDirTest {
protected:
    Packaging() : TempDirTest("install") {}
};

// Where an install puts things: the GNUInstallDirs values (relative to the prefix) and the font.
struct Layout {
    std::string name, bindir, datadir, datarootdir, mandir, docdir;
    bool systemFont;
    bool operator==(const Layout& o) const {
        return bindir == o.bindir && datadir == o.datadir && datarootdir == o.datarootdir && mandir == o.mandir &&
               docdir == o.docdir && systemFont == o.systemFont;
    }
};

const Layout kConfigured{
    "configured",           ZORVANE_INSTALL_BINDIR, ZORVANE_INSTALL_DATADIR, ZORVANE_INSTALL_DATAROOTDIR,
    ZORVANE_INSTALL_MANDIR, ZORVANE_INSTALL_DOCDIR, ZORVANE_SYSTEM_FONT != 0};

// Every path under a directory with its kind, link target and content digest, one a line.
std::string tree(const std::string& root, const std::string& cwd) {
    RunResult r = runShell("cd " + shellQuote(root) +
                               " && find . -printf '%y %p %l\\n' | sort && find . -type f -exec md5sum {} + | sort",
                           cwd);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

// This build tree when it installs that layout; otherwise a tree of the game alone configured for it
// beside this one (kept, so a second run only builds what changed).
std::string buildFor(const Layout& layout, const std::string& scratch) {
    if (layout == kConfigured) return ZORVANE_BUILD_DIR;
    const std::string build = std::string(ZORVANE_BUILD_DIR) + "/layout-" + layout.name;
    const std::string configure =
        shellQuote(ZORVANE_CMAKE) + " -S " + shellQuote(ZORVANE_SOURCE_DIR) + " -B " + shellQuote(build) + " -G " +
        shellQuote(ZORVANE_CMAKE_GENERATOR) +
        " -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Plain -DCMAKE_INSTALL_BINDIR=" + layout.bindir +
        " -DCMAKE_INSTALL_DATADIR=" + layout.datadir + " -DZORVANE_SYSTEM_FONT=" + (layout.systemFont ? "ON" : "OFF");
    RunResult r = runShell("timeout 280 " + configure + " && timeout 280 " + shellQuote(ZORVANE_CMAKE) + " --build " +
                               shellQuote(build) + " --target zorvane --parallel 2",
                           scratch);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return build;
}

// The default layout and a distribution's games layout with the system font, besides the one this
// build was configured with: each installs, plays from its own data, and uninstalls from the list it
// left, without its build tree, down to what was there before.
TEST_F(Packaging, InstalledGamePlaysInEachLayoutAndUninstallsWithoutTheBuildTree) {
    std::vector<Layout> layouts{kConfigured};
    for (const Layout& l : {Layout{"default", "bin", "share", "share", "share/man", "share/doc/zorvane", false},
                            Layout{"games", "games", "share/games", "share", "share/man", "share/doc/zorvane", true}})
        if (!(l == kConfigured)) layouts.push_back(l);
    if (kConfigured.bindir[0] == '/' || kConfigured.datadir[0] == '/') layouts.erase(layouts.begin());
    writeFile(dir + "/menu.zs", "wait-scene WelcomeLayer 700\ndump menu\n");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name + " layout: " + layout.bindir + ", " + layout.datadir);
        const std::string build = buildFor(layout, dir);
        // What the player and other packages have there already stays as it is.
        const std::string prefix = dir + "/prefix-" + layout.name;
        ASSERT_EQ(std::system(("mkdir -p " + shellQuote(prefix + "/" + layout.bindir) + " " +
                               shellQuote(prefix + "/" + layout.mandir) + " " +
                               shellQuote(prefix + "/" + layout.datadir + "/zorvane/Zorvane"))
                                  .c_str()),
                  0);
        writeFile(prefix + "/" + layout.bindir + "/another-game", "#!/bin/sh\n");
        writeFile(prefix + "/" + layout.datadir + "/zorvane/Zorvane/userInfo.db", "the player's record");
        const std::string before = tree(prefix, dir);

        for (int round = 0; round < 2; ++round) {  // installed again over itself
            RunResult install = runShell("timeout 60 " + shellQuote(ZORVANE_CMAKE) + " --install " + shellQuote(build) +
                                             " --strip --prefix " + shellQuote(prefix),
                                         dir);
            ASSERT_EQ(install.code, 0) << install.err;
        }
        const std::string data = layout.datadir + "/zorvane", root = layout.datarootdir;
        for (const std::string& file :
             {data + "/shoot.plist", data + "/icon.png", data + "/fonts/DejaVuSans.ttf",
              root + "/applications/zorvane.desktop", root + "/icons/hicolor/scalable/apps/zorvane.svg",
              root + "/icons/hicolor/48x48/apps/zorvane.png", layout.mandir + "/man6/zorvane.6",
              layout.docdir + "/LICENSE", layout.docdir + "/LICENSE.assets", layout.docdir + "/installed-files"})
            EXPECT_FALSE(readFile(prefix + "/" + file).empty()) << file;
        // The man page names this layout's data directory.
        const std::string page = readFile(prefix + "/" + layout.mandir + "/man6/zorvane.6");
        const std::string files = ".SH FILES\n.TP\n.I ";
        const size_t at = page.find(files);
        ASSERT_NE(at, std::string::npos);
        const std::string named = page.substr(at + files.size(), page.find('\n', at + files.size()) - at - files.size());
        const std::string tail = "/" + data + "/";
        EXPECT_TRUE(named[0] == '/' && named.size() > tail.size() &&
                    named.compare(named.size() - tail.size(), tail.size(), tail) == 0)
            << named;
        EXPECT_NE(page.find("\n.I " + data + "\n"), std::string::npos);
        EXPECT_NE(page.find("\n.I " + layout.bindir + "\n"), std::string::npos);
        char target[4096] = {};
        const ssize_t linked =
            readlink((prefix + "/" + data + "/fonts/DejaVuSans.ttf").c_str(), target, sizeof target - 1);
        if (layout.systemFont) {
            EXPECT_EQ(std::string(target, linked > 0 ? size_t(linked) : 0), ZORVANE_SYSTEM_FONT_FILE);
            EXPECT_TRUE(readFile(prefix + "/" + data + "/fonts/DejaVuSans.LICENSE").empty());
        } else {
            EXPECT_EQ(linked, -1) << "a copy, not a link";
        }
        const std::string exe = prefix + "/" + layout.bindir + "/zorvane";
        const std::string binary = readFile(exe);
        ASSERT_FALSE(binary.empty());
#ifndef ZORVANE_SANITIZED
        // Nothing of the build tree is built into the binary (a sanitizer build names its sources).
        EXPECT_EQ(binary.find(ZORVANE_SOURCE_DIR), std::string::npos);
        EXPECT_EQ(binary.find(build), std::string::npos);
#endif
        RunResult play = runShell("timeout 60 " + shellQuote(exe) + " --headless --script menu.zs --dump=-", dir);
        ASSERT_EQ(play.code, 0) << play.err;
        auto snaps = parseLines(play.out);
        ASSERT_EQ(snaps.size(), 1u) << play.out;
        EXPECT_EQ(snaps.at(0).at("scene").get<std::string>(), "WelcomeLayer");
        for (const auto& line : arrayOf(snaps.at(0).at("log")))
            EXPECT_EQ(line.get<std::string>().find("cannot"), std::string::npos) << line.get<std::string>();
        RunResult version = runShell(shellQuote(exe) + " --version", dir);
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, std::string("zorvane ") + ZORVANE_VERSION + "\n");

        // The uninstall knows nothing of the build tree: the Makefile's target is given none.
        RunResult uninstall = runShell("make -s -C " + shellQuote(ZORVANE_SOURCE_DIR) +
                                           " uninstall BUILD=/nonexistent PREFIX=" + shellQuote(prefix),
                                       dir);
        EXPECT_EQ(uninstall.code, 0) << uninstall.err;
        EXPECT_EQ(tree(prefix, dir), before);
    }
}

TEST_F(Packaging, InstalledGameWithoutItsDataNamesEveryPlaceSearched) {
    if (kConfigured.bindir[0] == '/' || kConfigured.datadir[0] == '/') GTEST_SKIP() << "installs outside its prefix";
    const std::string prefix = dir + "/prefix";
    RunResult install = runShell("timeout 60 " + shellQuote(ZORVANE_CMAKE) + " --install " +
                                     shellQuote(ZORVANE_BUILD_DIR) + " --prefix " + shellQuote(prefix),
                                 dir);
    ASSERT_EQ(install.code, 0) << install.err;
    const std::string bindir = prefix + "/" + kConfigured.bindir, exe = bindir + "/zorvane";
    std::string up;  // from the executable's directory to the prefix
    for (char c : kConfigured.bindir + "/")
        if (c == '/') up += "../";
    ASSERT_EQ(std::system(("rm -rf " + shellQuote(prefix + "/" + kConfigured.datadir + "/zorvane")).c_str()), 0);
    for (const std::string& args : {std::string("--headless --frames=1"), std::string("")}) {
        RunResult missing = runShell("timeout 30 " + shellQuote(exe) + " " + args, dir);
        EXPECT_EQ(missing.code, exitNoGameData) << args;
        EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
        EXPECT_NE(missing.err.find(bindir + "/" + up + kConfigured.datadir + "/zorvane"), std::string::npos)
            << missing.err;
        EXPECT_NE(missing.err.find(bindir + "/resources"), std::string::npos) << missing.err;
    }
    RunResult given = runShell(shellQuote(exe) + " --headless --resources=" + shellQuote(dir + "/none"), dir);
    EXPECT_EQ(given.code, exitNoGameData);
    EXPECT_NE(given.err.find(dir + "/none"), std::string::npos) << given.err;
}

// Every option and exit code that --help lists is in the man page, and the page renders cleanly.
TEST_F(Packaging, ManPageAgreesWithHelp) {
    const std::string page = readFile(ZORVANE_MAN_PAGE);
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
        for (size_t p = page.find(roff(option)); p != std::string::npos && !listed;
             p = page.find(roff(option), p + 1)) {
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
    RunResult render =
        runShell("groff -man -Tutf8 -ww -z " + shellQuote(ZORVANE_MAN_PAGE), dir);
    EXPECT_EQ(render.code, 0);
    EXPECT_EQ(render.err, "");
}

TEST_F(Packaging, DesktopEntryAndMetainfoValidate) {
    if (!haveTool("desktop-file-validate") || !haveTool("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
    RunResult desktop =
        runShell("desktop-file-validate " + shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/dist/zorvane.desktop"), dir);
    EXPECT_EQ(desktop.code, 0) << desktop.out << desktop.err;
    EXPECT_EQ(desktop.out + desktop.err, "");
    RunResult meta = runShell("timeout 60 appstreamcli validate --no-net " + shellQuote(ZORVANE_METAINFO), dir);
    EXPECT_EQ(meta.code, 0) << meta.out << meta.err;
}

}  // namespace
