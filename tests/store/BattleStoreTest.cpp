// The battles kept beside the player record: the ten best of each mode, in a fixed order, nothing
// half stored, and the reason in words when a battle cannot be kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"
#include "support/FaultyVfs.h"
#include "support/RecordRows.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::HeadlessHost;

const auto& rows = gametest::rawRows;
const auto& exec = gametest::rawExec;

// The results of a mode's list, best first.
std::vector<int32_t> results(int32_t mode) {
    std::vector<int32_t> out;
    for (const StoredBattle& b : BattleStore::best(mode)) out.push_back(b.result);
    return out;
}

// Every row of the list, replays included, in one text.
std::string everything(const std::string& file) {
    std::string all;
    for (const auto& r : rows(file, "select mId,at,mode,result,hex(replay) from battles order by mId")) all += r + "\n";
    return all;
}

class BattleStoreTest : public ::testing::Test {
protected:
    std::string file() const { return userInfoPath(); }
    int logged(const std::string& needle) const {
        int n = 0;
        for (size_t i = logStart; i < engine::Log::all().size(); ++i)
            if (engine::Log::all()[i].find(needle) != std::string::npos) ++n;
        return n;
    }
    HeadlessHost host{{ZORVANE_RESOURCES, ""}};
    size_t logStart = engine::Log::all().size();
};

// The best battle, stored first, and its replay outlive every worse battle after it; each mode
// keeps its own ten, and a battle of one mode leaves the other's list as it was.
TEST_F(BattleStoreTest, EachModeKeepsItsTenBestAndNeverLosesTheBest) {
    ASSERT_TRUE(BattleStore::add(100, 0, 500, "the best battle").stored);
    for (int32_t t = 0; t < 10; ++t) ASSERT_TRUE(BattleStore::add(200 + t, 1, 40 + t, "timed").stored);
    const std::vector<StoredBattle> timedBefore = BattleStore::best(1);
    // Worse and better ones in turn, more than ten.
    const int32_t classic[] = {3, 90, 7, 120, 1, 66, 250, 9, 33, 41, 2, 300, 5, 77};
    for (size_t i = 0; i < std::size(classic); ++i) ASSERT_TRUE(BattleStore::add(300 + int64_t(i), 0, classic[i], "x").stored);

    EXPECT_EQ(results(0), (std::vector<int32_t>{500, 300, 250, 120, 90, 77, 66, 41, 33, 9}));
    const std::vector<StoredBattle> list = BattleStore::best(0);
    EXPECT_EQ(BattleStore::replayOf(list.front().id), "the best battle");
    EXPECT_EQ(list.front().when, 100);
    // Pruned, not only hidden: the table holds ten of each.
    EXPECT_EQ(rows(file(), "select mode,count(*) from battles group by mode"),
              (std::vector<std::string>{"0|10", "1|10"}));
    const std::vector<StoredBattle> timedAfter = BattleStore::best(1);
    ASSERT_EQ(timedAfter.size(), timedBefore.size());
    for (size_t i = 0; i < timedAfter.size(); ++i) {
        EXPECT_EQ(timedAfter[i].id, timedBefore[i].id);
        EXPECT_EQ(BattleStore::replayOf(timedAfter[i].id), "timed");
    }
}

// Equal results: the earlier battle first, and at the same second the one stored first; a tie with
// the tenth is the one that goes.
TEST_F(BattleStoreTest, TiesStandInAFixedOrder) {
    ASSERT_TRUE(BattleStore::add(50, 0, 7, "late").stored);
    ASSERT_TRUE(BattleStore::add(20, 0, 7, "early").stored);
    ASSERT_TRUE(BattleStore::add(20, 0, 7, "early, stored second").stored);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(BattleStore::add(10, 0, 100 + i, "").stored);
    ASSERT_TRUE(BattleStore::add(60, 0, 7, "later still").stored);
    std::vector<std::string> replays;
    for (const StoredBattle& b : BattleStore::best(0))
        if (b.result == 7) replays.push_back(BattleStore::replayOf(b.id));
    EXPECT_EQ(replays, (std::vector<std::string>{"early", "early, stored second", "late"}));
}

// A write that fails part-way (the disk full under the journal or under the record, the record read
// by another program all along, the battle to be dropped on a damaged page) keeps nothing of it, and
// says why in a few words.
TEST_F(BattleStoreTest, AFailedWriteKeepsNothingOfItAndSaysWhy) {
    struct Case {
        const char* what;
        const char* failing;  // the file whose writes fail with a full disk
        bool held;            // another program reads the record
        bool damaged;         // the worst battle's replay runs on into a page that is not there
        const char* why;
    } cases[] = {
        {"the journal cannot be written", "userInfo.db-journal", false, false, "the disk is full"},
        {"the record cannot be written", "userInfo.db", false, false, "the disk is full"},
        {"another program reads the record", nullptr, true, false, "record in use elsewhere"},
        {"the battle to drop is damaged", nullptr, false, true, "record is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file());
        for (int i = 0; i < kBattlesKept; ++i)
            ASSERT_TRUE(BattleStore::add(i, 0, 10 + i, std::string(i == 0 ? 12000 : 10, 'W')).stored);
        if (c.damaged) {
            std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
            const std::string bytes((std::istreambuf_iterator<char>(f)), {});
            bool found = false;
            for (size_t page = 4096; page + 4096 <= bytes.size() && !found; page += 4096) {
                if (bytes.compare(page + 4, 200, std::string(200, 'W')) != 0 || bytes.compare(page, 4, std::string(4, '\0')) == 0) continue;
                f.seekp(std::streamoff(page));
                f.write("\x7f\xff\xff\xf0", 4);
                found = true;
            }
            ASSERT_TRUE(found) << "no overflow page of the worst replay";
        }
        const std::string before = everything(file());
        testing_support::FaultyVfs vfs;
        sqlite3* reader = nullptr;
        if (c.failing) vfs.failWrites(c.failing, SQLITE_FULL);
        if (c.held) {
            ASSERT_EQ(sqlite3_open(file().c_str(), &reader), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from battles;", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        const BattleStoreWrite failed = BattleStore::add(99, 0, 500, "a new best");
        EXPECT_FALSE(failed.stored);
        EXPECT_EQ(failed.why, c.why);

        vfs.heal();
        if (reader) sqlite3_exec(reader, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        EXPECT_TRUE(everything(file()) == before) << "a failed write changed the list";
        if (!c.damaged) {
            EXPECT_TRUE(BattleStore::add(99, 0, 500, "a new best").stored) << "the next battle is not kept";
            EXPECT_EQ(results(0).front(), 500);
        }
    }
}

// A battle that ends while another copy of the game is writing the record waits for it and is kept.
TEST_F(BattleStoreTest, ABattleEndingWhileTheRecordIsHeldWaitsItsTurn) {
    ASSERT_TRUE(BattleStore::add(1, 0, 5, "first").stored);
    testing_support::FaultyVfs vfs;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    const int sleptBefore = vfs.sleeps();
    BattleStoreWrite kept;
    std::thread battle([&] { kept = BattleStore::add(2, 0, 9, "second"); });
    // Let go once the battle is waiting for the lock (bounded, so a store that never waits fails
    // rather than hangs).
    for (int i = 0; i < 5000 && vfs.sleeps() == sleptBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(vfs.sleeps(), sleptBefore) << "the battle did not wait for the record";
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    battle.join();
    sqlite3_close(other);
    EXPECT_TRUE(kept.stored) << kept.why;
    EXPECT_EQ(results(0), (std::vector<int32_t>{9, 5}));
}

// A battles table of other columns than the game's kept no battle again: it is set aside, told,
// and the battle goes into a fresh list. Rows of other types than the game writes are not listed.
TEST_F(BattleStoreTest, AListNotTheGamesIsSetAsideAndStrangeRowsAreLeftOut) {
    exec(file(), "create table battles(mId integer primary key, at integer, result integer)");
    exec(file(), "insert into battles(at,result) values(1,700)");
    EXPECT_TRUE(BattleStore::best(0).empty());
    const BattleStoreWrite w = BattleStore::add(5, 0, 12, "kept");
    EXPECT_TRUE(w.stored) << w.why;
    EXPECT_EQ(results(0), std::vector<int32_t>{12});
    EXPECT_EQ(logged("the list of battles"), 1);
    const auto aside = rows(file(), "select name from sqlite_master where type='table' and name like 'battles_damaged_%'");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(rows(file(), "select at,result from " + aside[0]), std::vector<std::string>{"1|700"});

    exec(file(), "insert into battles(at,mode,result,replay) values(6,0,x'0102',''),(x'07',0,30,''),(8,'zero',40,'')");
    EXPECT_EQ(results(0), std::vector<int32_t>{12});
}

}  // namespace

namespace {

// A record file of its own with these battles (mode, result), each its own replay.
void recordWithBattles(const std::string& file, const std::vector<std::pair<int32_t, int32_t>>& battles,
                       int64_t firstAt) {
    DBUtil::initDB(file.c_str());
    ASSERT_TRUE(DBUtil::makeRecordWhole());
    DBUtil::closeDB();
    exec(file, "create table if not exists battles(mId integer primary key autoincrement,at integer,mode integer,"
               "result integer,replay blob)");
    int64_t at = firstAt;
    for (const auto& [mode, result] : battles)
        exec(file, "insert into battles(at,mode,result,replay) values(" + std::to_string(at++) + "," +
                       std::to_string(mode) + "," + std::to_string(result) + ",'replay of " + std::to_string(result) + "')");
}

}  // namespace

// Two tabs each kept battles since they last shared the record: the merge keeps both tabs' battles
// (each once: those both had from before are not doubled), then the ten best of each mode.
TEST_F(BattleStoreTest, TheRecordsMergeKeepsTheBattlesOfBothTabs) {
    const std::string dir = fs::path(file()).parent_path().string();
    const std::string mine = dir + "/mine.db", stored = dir + "/stored.db";
    // Both started from the same three battles (at 1 to 3), then each played its own.
    const std::vector<std::pair<int32_t, int32_t>> shared = {{0, 50}, {0, 20}, {1, 7}};
    auto with = [&](std::vector<std::pair<int32_t, int32_t>> more) {
        std::vector<std::pair<int32_t, int32_t>> all = shared;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    recordWithBattles(mine, with({{0, 30}, {1, 9}}), 1);
    recordWithBattles(stored, shared, 1);
    exec(stored, "insert into battles(at,mode,result,replay) values(10,0,40,'replay of 40'),(11,1,12,'replay of 12')");
    for (int i = 0; i < 9; ++i)
        exec(stored, "insert into battles(at,mode,result,replay) values(" + std::to_string(20 + i) + ",0," +
                         std::to_string(60 + i) + ",'x')");

    ASSERT_TRUE(DBUtil::mergeRecord(mine, stored, ""));
    EXPECT_EQ(rows(mine, "select result from battles where mode=0 order by result desc"),
              (std::vector<std::string>{"68", "67", "66", "65", "64", "63", "62", "61", "60", "50"}));
    EXPECT_EQ(rows(mine, "select result,replay from battles where mode=1 order by result desc"),
              (std::vector<std::string>{"12|replay of 12", "9|replay of 9", "7|replay of 7"}));
    // A stored record of an older version, without a list: this tab's battles stay.
    const std::string older = dir + "/older.db";
    DBUtil::initDB(older.c_str());
    ASSERT_TRUE(DBUtil::makeRecordWhole());
    DBUtil::closeDB();
    ASSERT_TRUE(DBUtil::mergeRecord(mine, older, ""));
    EXPECT_EQ(rows(mine, "select count(*) from battles").front(), "13");
}
