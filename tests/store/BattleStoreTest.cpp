// The battles kept beside the record: ten best of each mode and of each day's battle, each list
// pruned alone; a record made before pace lines and days keeps its battles and takes the new ones.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "battlefield/GameData.h"
#include "platform/headless/HeadlessHost.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"
#include "support/GameTestSupport.h"

namespace {

TEST(BattleStoreLists, TenBestOfEachModeAndOfEachDayPrunedApart) {
    gametest::resetGameData(false, false, 0);
    platform::headless::HeadlessHost host({ZORVANE_RESOURCES, ""});
    ASSERT_TRUE(BattleStore::add(100, 0, 5, "r", "", 20270104).stored);
    ASSERT_TRUE(BattleStore::add(101, 0, 6, "r", "", 20270105).stored);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(BattleStore::add(200 + i, 0, 50 + i, "r", "p").stored);
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(BattleStore::add(300 + i, 0, 10 + i, "r", "", 20270104).stored);
    EXPECT_EQ(BattleStore::best(0).size(), 10u);
    EXPECT_EQ(BattleStore::best(0).front().result, 61);
    const auto day = BattleStore::best(0, 20270104);
    ASSERT_EQ(day.size(), 10u);
    EXPECT_EQ(day.front().result, 20);
    EXPECT_EQ(day.back().result, 11) << "the day's worst two pruned, the classic battles did not push them";
    EXPECT_EQ(day.front().day, 20270104);
    ASSERT_EQ(BattleStore::best(0, 20270105).size(), 1u);
    EXPECT_EQ(BattleStore::paceOf(BattleStore::best(0).front().id), "p");
}

TEST(BattleStoreLists, ARecordOfAnEarlierVersionKeepsItsBattles) {
    gametest::resetGameData(false, false, 0);
    platform::headless::HeadlessHost host({ZORVANE_RESOURCES, ""});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(userInfoPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table battles(mId integer primary key autoincrement,at integer,mode integer,"
                           "result integer,replay blob);insert into battles(at,mode,result,replay) values(1,0,33,'x')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto kept = BattleStore::best(0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].result, 33);
    EXPECT_EQ(BattleStore::paceOf(kept[0].id), "");
    EXPECT_EQ(BattleStore::replayOf(kept[0].id), "x");
    ASSERT_TRUE(BattleStore::add(2, 0, 44, "y", "p", 0).stored);
    EXPECT_EQ(BattleStore::best(0).size(), 2u);
}

}  // namespace
