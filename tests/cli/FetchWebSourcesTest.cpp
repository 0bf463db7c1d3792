// The browser build's source fetch when a registry fails: one line naming the source, where it was
// fetched from and what to run again, and a cache with nothing half-made in it. npm and apt-get
// are stand-ins on PATH that fail as an unreachable registry does.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "scenarios/ZorvaneRun.h"

namespace {

using namespace zorvane_test;

std::set<std::string> entries(const std::string& path) {
    std::set<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

class FetchWebSources : public TempDirTest {
protected:
    FetchWebSources() : TempDirTest("fetch") {}
    void stub(const std::string& tool, const std::string& body) { writeStub(dir + "/bin/" + tool, body); }
    // Puts a finished-looking source in the cache. The name must hold a slash, since what comes
    // before the last one becomes the directory: "pugixml/src/pugixml.cpp" makes cache/pugixml/src
    // first.
    void seed(const std::string& file) {
        ASSERT_EQ(std::system(("mkdir -p " + shellQuote(dir + "/cache/" + file.substr(0, file.rfind('/')))).c_str()),
                  0);
        writeFile(dir + "/cache/" + file, "seeded\n");
    }
};

TEST_F(FetchWebSources, AFailedFetchNamesItsSourceAndLeavesNothingHalfMade) {
    const std::string unreachable =
        "echo 'E: Failed to fetch http://deb.debian.org/debian: Could not resolve' >&2; exit 100\n";
    struct Case {
        const char* name;
        std::string npm, aptGet;
        std::set<std::string> seeded;  // sources already in the cache
        std::string line, said;
    };
    // Seeding decides which fetch is reached: with nothing there SQLite fails first, with sqlite3
    // there it is pugixml, with both libjpeg-turbo. npm exits 1 in the later cases, so going back
    // for a seeded SQLite would show up as the wrong message. In the cut-short case apt-get exits
    // 0, so its status alone does not give the failure away.
    const Case cases[] = {
        {"npm unreachable, after writing part of the package",
         "echo partial > better-sqlite3-12.11.1.tgz\necho 'npm ERR! network request failed, reason: getaddrinfo "
         "ENOTFOUND' >&2\nexit 1\n",
         "exit 0\n",
         {},
         "could not fetch SQLite from npm (better-sqlite3@",
         "getaddrinfo ENOTFOUND"},
        {"the package lists unreachable",
         "exit 1\n",
         unreachable,
         {"sqlite3/sqlite3.c"},
         "could not fetch pugixml from Debian's source packages",
         "Could not resolve"},
        {"a source package cut short",
         "exit 1\n",
         "case \" $* \" in *\" source \"*) printf '\\037\\213cut' > pugixml_1.13.orig.tar.gz ;; esac\nexit 0\n",
         {"sqlite3/sqlite3.c"},
         "could not fetch pugixml from Debian's source package pugixml",
         ""},
        {"the second source package unreachable",
         "exit 1\n",
         "case \" $* \" in *\" source \"*) " + unreachable + " ;; esac\nexit 0\n",
         {"sqlite3/sqlite3.c", "pugixml/src/pugixml.cpp"},
         "could not fetch libjpeg-turbo from Debian's source package libjpeg-turbo",
         "Could not resolve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one dir, so the cache goes first; otherwise sources seeded for one case
        // would change what the next one fetches.
        ASSERT_EQ(
            std::system(("rm -rf " + shellQuote(dir + "/cache") + " && mkdir -p " + shellQuote(dir + "/bin")).c_str()),
            0);
        stub("npm", c.npm);
        stub("apt-get", c.aptGet);
        for (const std::string& file : c.seeded) seed(file);
        RunResult r =
            runShell("PATH=" + shellQuote(dir + "/bin") + ":\"$PATH\" ZORVANE_WEB_CACHE=" + shellQuote(dir + "/cache") +
                         " timeout 60 " + shellQuote(std::string(ZORVANE_SOURCE_DIR) + "/scripts/fetch-web-sources"),
                     dir);
        EXPECT_EQ(r.code, 1);
        const std::string line = "fetch-web-sources: " + c.line;
        // rfind from position 0 can match only there, so this is a starts-with check: nothing may
        // be printed ahead of the message.
        EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("run scripts/fetch-web-sources (or make web) again"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("it said: "), std::string::npos) << r.err;
        if (!c.said.empty()) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        // Only what was there before, and apt's own lists: no source and no scratch directory left.
        std::set<std::string> want{"apt"};
        // Only the top directory counts: "sqlite3/sqlite3.c" gives "sqlite3", so the last case
        // wants apt, pugixml and sqlite3.
        for (const std::string& file : c.seeded) want.insert(file.substr(0, file.find('/')));
        std::set<std::string> have = entries(dir + "/cache");
        // Added to both sets, which makes apt's directory optional: a run that fails at npm may
        // never create it.
        have.insert("apt");
        EXPECT_EQ(have, want);
    }
}

}  // namespace
