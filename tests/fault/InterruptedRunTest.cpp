// Whole runs of the game cut short or failed at every call that changes the data directory (a
// preloaded fault injector counts them), then started again: the player's settings and stored best
// are always where they were, and a first run that never finished is settled by the next launch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "scenarios/ZorvaneRun.h"
#include "support/GameTestSupport.h"

namespace {

using namespace zorvane_test;

struct Stored {
    bool marker = false, music = false, effects = false;
    int rows = -1, bestscore = -1, lastscore = -1;
};

Stored readStored(const std::string& dir) {
    Stored s;
    engine::Log::setEcho(engine::Log::Echo::None);
    engine::KeyValueStore settings(dir + "/settings.xml");
    s.marker = settings.getBoolForKey("isHaveSaveFileXml");
    s.music = settings.getBoolForKey("isBgMusic");
    s.effects = settings.getBoolForKey("isEffectMusic");
    sqlite3* db = nullptr;
    // Read-write, as the game opens it: a journal left by a cut-short write is rolled back first.
    if (sqlite3_open_v2((dir + "/userInfo.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        s.rows = 0;
        sqlite3_exec(
            db, "select bestscore,lastscore from userInfo",
            [](void* ctx, int, char** v, char**) {
                auto* st = static_cast<Stored*>(ctx);
                ++st->rows;
                st->bestscore = v[0] ? std::atoi(v[0]) : 0;
                st->lastscore = v[1] ? std::atoi(v[1]) : 0;
                return 0;
            },
            &s, nullptr);
    }
    sqlite3_close(db);
    return s;
}

// A write that was lost is never lost in silence: when a file holds other than what a whole run
// leaves, the run named that file in an error line.
void expectLossReported(const Stored& got, const Stored& whole, const std::string& err) {
    if (got.marker != whole.marker || got.music != whole.music || got.effects != whole.effects) {
        EXPECT_NE(err.find("settings.xml"), std::string::npos) << "the settings were not stored, unsaid:\n" << err;
    }
    if (got.rows != whole.rows || got.bestscore != whole.bestscore || got.lastscore != whole.lastscore) {
        EXPECT_NE(err.find("userInfo.db"), std::string::npos) << "the result was not stored, unsaid:\n" << err;
    }
}

class InterruptedRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // The injector stands between the game and the sanitizer's own interceptors; these runs test
        // file handling, which the plain build covers.
        GTEST_SKIP() << "not under the sanitizers";
#endif
        root = makeTempDir("fault");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { removeTree(root); }

    // A fresh data directory for one case.
    std::string freshData(const std::string& name) {
        const std::string d = root + "/" + name;
        removeTree(d);
        std::filesystem::create_directories(d);
        return d;
    }
    // A classic battle from the launch to the menu after its results (the result is the same every
    // run: the seed is fixed). With a fault at call `at` (0: none) in `mode`.
    RunResult play(const std::string& data, long at = 0, const std::string& mode = "crash") {
        std::string env = "WRITE_FAULT_DIR=" + shellQuote(data) + " WRITE_FAULT_AT=" + std::to_string(at) +
                          " WRITE_FAULT_MODE=" + mode + " WRITE_FAULT_COUNT=" + shellQuote(root + "/count") +
                          " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"" +
                          " LD_PRELOAD=" + shellQuote(ZORVANE_WRITE_FAULT);
        return runZorvane("--headless --data-dir " + shellQuote(data) + " --script " +
                              shellQuote(scenario("classic_lost.zs")),
                          root, env);
    }
    // The calls the last runs counted (the game's line is the largest).
    long countedCalls() {
        std::istringstream lines(readFile(root + "/count"));
        long most = 0;
        for (long n = 0; lines >> n;) most = std::max(most, n);
        std::remove((root + "/count").c_str());
        return most;
    }

    std::string root;
};

// A first run cut short at each write (killed, or the disk full from there on, which it reports),
// then a whole run: the settings are the first-run ones and the record holds the result, as if
// nothing had happened.
TEST_P(InterruptedRun, FirstRunCutShortAnywhereIsSettledByTheNextLaunch) {
    const std::string clean = freshData("clean");
    ASSERT_EQ(play(clean).code, 0);
    const long calls = countedCalls();
    const Stored want = readStored(clean);
    ASSERT_GT(calls, 5);
    ASSERT_TRUE(want.marker && want.music && want.effects);
    ASSERT_EQ(want.rows, 1);
    ASSERT_GT(want.bestscore, 0);

    const std::string mode = GetParam();
    {
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE(mode + " at write " + std::to_string(at) + " of " + std::to_string(calls));
            const std::string data = freshData("first");
            RunResult cut = play(data, at, mode);
            if (mode == "crash") {
                EXPECT_EQ(cut.code, 86) << cut.err;
            } else {
                expectLossReported(readStored(data), want, cut.err);
            }
            ASSERT_EQ(play(data).code, 0);
            const Stored got = readStored(data);
            EXPECT_TRUE(got.marker && got.music && got.effects)
                << "settings: marker " << got.marker << ", music " << got.music << ", effects " << got.effects;
            EXPECT_EQ(got.rows, 1);
            EXPECT_EQ(got.bestscore, want.bestscore);
            EXPECT_EQ(got.lastscore, want.bestscore);
        }
    }
}

// A player's own data (music switched off, a best of 700 above this run's result) through a run cut
// short at each write, a full disk, a read-only directory and a record held by another program:
// the settings and the best stay as they were, and a result the full disk kept out is reported.
TEST_P(InterruptedRun, PlayersSettingsAndBestSurviveEveryFault) {
    auto seed = [&](const std::string& name) {
        const std::string data = freshData(name);
        engine::Log::setEcho(engine::Log::Echo::None);
        engine::KeyValueStore settings(data + "/settings.xml");
        settings.setBoolForKey("isHaveSaveFileXml", true);
        settings.setBoolForKey("isBgMusic", false);
        settings.setBoolForKey("isEffectMusic", true);
        EXPECT_TRUE(settings.flush());
        sqlite3* db = nullptr;
        sqlite3_open((data + "/userInfo.db").c_str(), &db);
        sqlite3_exec(
            db,
            "create table userInfo(mId integer primary key autoincrement,name text,lastscore integer,"
            "bestscore integer,lastkm integer,bestkm integer,jifen integer);"
            "insert into userInfo (name,lastscore,bestscore,lastkm,bestkm,jifen) values ('admin',11,700,0,0,0)",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return data;
    };
    auto expectKept = [&](const std::string& data) {
        const Stored got = readStored(data);
        EXPECT_TRUE(got.marker);
        EXPECT_FALSE(got.music) << "the player's music switch came back on";
        EXPECT_TRUE(got.effects);
        EXPECT_EQ(got.rows, 1);
        EXPECT_EQ(got.bestscore, 700);
    };

    const std::string clean = seed("clean");
    ASSERT_EQ(play(clean).code, 0);
    const long calls = countedCalls();
    ASSERT_GT(calls, 0);
    const Stored whole = readStored(clean);
    ASSERT_LT(whole.lastscore, 700) << "the run's result must stay below the stored best";

    const std::string mode = GetParam();
    {
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE(mode + " at write " + std::to_string(at) + " of " + std::to_string(calls));
            const std::string data = seed("player");
            const RunResult cut = play(data, at, mode);
            expectKept(data);
            if (mode != "crash") expectLossReported(readStored(data), whole, cut.err);
            ASSERT_EQ(play(data).code, 0);  // and the game still plays on it afterwards
            expectKept(data);
        }
    }
    if (mode != "crash") return;  // once is enough for the cases below
    {
        SCOPED_TRACE("read-only data directory");
        const std::string data = seed("readonly");
        EXPECT_EQ(play(data, 1, "erofs").code, 0);
        expectKept(data);
    }
    {
        SCOPED_TRACE("record held by another program for the whole run");
        const std::string data = seed("held");
        gametest::RecordHeld other(data + "/userInfo.db");
        ASSERT_TRUE(other.held());
        RunResult r = play(data);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.err.find("is not stored (record in use elsewhere"), std::string::npos) << r.err;
        other.release();
        expectKept(data);
    }
}

// Killed at the call, or the disk full from that call on.
INSTANTIATE_TEST_SUITE_P(Faults, InterruptedRun, ::testing::Values("crash", "enospc"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
