// The player record store on a fresh writable directory per test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "store/DBUtil.h"
#include "store/UserVO.h"
#include "support/FaultyVfs.h"
#include "support/GameTestSupport.h"
#include "support/RecordRows.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::HeadlessHost;

// Log lines since the fixture started that contain `needle`.
int countLogLines(const std::string& needle, size_t from) {
    const auto& all = engine::Log::all();
    int n = 0;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].find(needle) != std::string::npos) ++n;
    return n;
}

// The main menu's use of the store: open, create table and first row when missing, load, close.
UserVO menuLaunch() {
    UserVO user;
    DBUtil::initDB(userInfoPath().c_str());
    if (!DBUtil::tableIsExist(kUserInfoTable)) {
        DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
        DBUtil::insertData(kInsertFirstRow);
    }
    DBUtil::getDataInfo(kSelectUserInfo, &user);
    DBUtil::closeDB();
    return user;
}

using gametest::rawExec;
using gametest::rawRows;

class DBUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        DBUtil::closeDB();
        logStart = engine::Log::all().size();
    }
    void TearDown() override { DBUtil::closeDB(); }
    int logged(const std::string& needle) const { return countLogLines(needle, logStart); }
    std::string file() const { return userInfoPath(); }

    HeadlessHost host{{ZORVANE_RESOURCES, ""}};
    size_t logStart = 0;
};

TEST_F(DBUtilTest, FirstLaunchCreatesFileTableAndAdminRow) {
    ASSERT_EQ(fs::path(file()).filename(), "userInfo.db");
    ASSERT_EQ(fs::path(file()).parent_path(), fs::path(host.dataDir() + "/").parent_path());
    ASSERT_FALSE(fs::exists(file()));

    UserVO user = menuLaunch();

    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(user.mId, 1);
    EXPECT_EQ(user.name, "admin");
    EXPECT_EQ(user.lastscore, 0);
    EXPECT_EQ(user.bestscore, 0);
    EXPECT_EQ(user.lastkm, 0);
    EXPECT_EQ(user.bestkm, 0);
    EXPECT_EQ(user.jifen, 0);
    EXPECT_EQ(DBUtil::sqlstr, "select count(type) from sqlite_master where type='table' and name ='userInfo'");
    EXPECT_EQ(DBUtil::result, SQLITE_OK);
    EXPECT_EQ(DBUtil::pDB, nullptr);
    EXPECT_EQ(logged("失败"), 0);
    EXPECT_EQ(logged("n_column:7"), 1);
    // SQLite keeps the text as given, apart from upper-casing the leading keywords.
    EXPECT_EQ(
        rawRows(file(), "select lower(substr(sql,1,12)) || substr(sql,13) from sqlite_master where name='userInfo'"),
        std::vector<std::string>{kCreateUserInfo});
}

TEST_F(DBUtilTest, LaterLaunchLeavesTheRowAlone) {
    menuLaunch();
    DBUtil::initDB(file().c_str());
    DBUtil::updateData(updateBestScoreSql(120));
    DBUtil::updateData(updateLastKmSql(7));
    DBUtil::closeDB();

    UserVO again = menuLaunch();
    UserVO third = menuLaunch();

    EXPECT_EQ(rawRows(file(), "select * from userInfo"), std::vector<std::string>{"1|admin|120|120|7|0|0"});
    for (const UserVO& u : {again, third}) {
        EXPECT_EQ(u.mId, 1);
        EXPECT_EQ(u.bestscore, 120);
        EXPECT_EQ(u.lastkm, 7);
    }
    EXPECT_EQ(logged("失败"), 0);
}

TEST_F(DBUtilTest, TableWithoutRowsLeavesTheRecordAsItWas) {
    DBUtil::initDB(file().c_str());
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    UserVO user;
    DBUtil::getDataInfo(kSelectUserInfo, &user);
    EXPECT_EQ(user.mId, 0);
    EXPECT_EQ(user.name, "");
    EXPECT_EQ(user.bestscore, 0);
    EXPECT_EQ(user.bestkm, 0);
    EXPECT_EQ(logged("n_column"), 0);

    // Two rows: each overwrites the record, the last one wins.
    DBUtil::insertData(kInsertFirstRow);
    DBUtil::insertData("insert into userInfo (name,lastscore,bestscore,lastkm,bestkm,jifen) values ('b',1,2,3,4,5)");
    DBUtil::getDataInfo(kSelectUserInfo, &user);
    EXPECT_EQ(user.mId, 2);
    EXPECT_EQ(user.name, "b");
    EXPECT_EQ(user.jifen, 5);
}

TEST_F(DBUtilTest, CreateTableRunsOnlyWhenTheTableIsMissing) {
    DBUtil::initDB(file().c_str());
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    EXPECT_TRUE(DBUtil::tableIsExist(kUserInfoTable));
    // A second create would fail ("table already exists") and log; it must not run.
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    EXPECT_EQ(DBUtil::result, SQLITE_OK);
    EXPECT_EQ(logged("创建表失败"), 0);
}

// A record held by another program is waited for a moment before a statement gives up.
TEST_F(DBUtilTest, OpenWaitsForAHeldRecord) {
    DBUtil::initDB(file().c_str());
    int wait = -1;
    sqlite3_exec(
        DBUtil::pDB, "pragma busy_timeout",
        [](void* c, int, char** v, char**) { return *static_cast<int*>(c) = std::atoi(v[0]), 0; }, &wait, nullptr);
    EXPECT_EQ(wait, kBusyWaitMs);
}

// Held by another program: the read fails and leaves the record as it was; the check says so.
TEST_F(DBUtilTest, HeldRecordReadsAsUnread) {
    menuLaunch();
    gametest::RecordHeld other(file());
    ASSERT_TRUE(other.held());
    DBUtil::initDB(file().c_str());
    EXPECT_FALSE(DBUtil::makeRecordWhole());
    UserVO user;
    user.bestscore = 42;
    EXPECT_FALSE(DBUtil::readRecord(&user));
    EXPECT_EQ(user.bestscore, 42);
    EXPECT_EQ(logged("database is locked"), 1);
    other.release();
    EXPECT_TRUE(DBUtil::makeRecordWhole());
    EXPECT_TRUE(DBUtil::readRecord(&user));
    EXPECT_EQ(user.bestscore, 0);
}

TEST_F(DBUtilTest, TableIsExistWhileClosedAnswersFalseAndRunsNothing) {
    menuLaunch();
    DBUtil::sqlstr = "untouched";
    DBUtil::result = 12345;
    EXPECT_FALSE(DBUtil::tableIsExist(kUserInfoTable));
    EXPECT_EQ(DBUtil::sqlstr, "untouched");
    EXPECT_EQ(DBUtil::result, 12345);
}

TEST_F(DBUtilTest, TableNameIsQuotedAsALiteral) {
    EXPECT_EQ(tableExistQuery("userInfo"),
              "select count(type) from sqlite_master where type='table' and name ='userInfo'");
    EXPECT_EQ(tableExistQuery("it's"), "select count(type) from sqlite_master where type='table' and name ='it''s'");

    menuLaunch();
    DBUtil::initDB(file().c_str());
    // Would answer true for any name if the quote ended the literal.
    EXPECT_FALSE(DBUtil::tableIsExist("nope' or '1'='1"));
    EXPECT_EQ(DBUtil::result, SQLITE_OK);
    EXPECT_FALSE(DBUtil::tableIsExist("x'; drop table userInfo; --"));
    EXPECT_TRUE(DBUtil::tableIsExist(kUserInfoTable));
    // A table whose name really holds a quote is found.
    DBUtil::createTable("create table \"it's\"(a integer)", "it's");
    EXPECT_TRUE(DBUtil::tableIsExist("it's"));
    EXPECT_EQ(logged("失败"), 0);
}

TEST(DBUtilStatements, TextsAreExact) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {updateBestScoreSql(850), "update userInfo set bestscore =850,lastscore=850;"},
        {updateLastScoreSql(0), "update userInfo set lastscore =0;"},
        {updateBestKmSql(35), "update userInfo set bestkm =35,lastkm=35;"},
        {updateLastKmSql(-7), "update userInfo set lastkm =-7;"},
        {updateLastScoreSql(1234567), "update userInfo set lastscore =1234567;"},  // no grouping
        {updateBestScoreSql(INT32_MIN), "update userInfo set bestscore =-2147483648,lastscore=-2147483648;"},
        {updateLastKmSql(INT32_MAX), "update userInfo set lastkm =2147483647;"},
        {kCreateUserInfo,
         "create table userInfo(mId integer primary key autoincrement,name text,lastscore integer,bestscore "
         "integer,lastkm integer,bestkm integer,jifen integer)"},
        {kInsertFirstRow,
         "insert into userInfo (name,lastscore,bestscore,lastkm,bestkm,jifen) values ('admin',0,0,0,0,0)"},
        {kSelectUserInfo, "select * from userInfo"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DBUtilCallbacks, RowTextsConvertLikeAtoi) {
    char c0[] = "  -12abc", c1[] = "bob", c2[] = "+7", c3[] = "x9", c5[] = "2147483647";
    char* values[] = {c0, c1, c2, c3, nullptr, c5, nullptr};
    UserVO user;
    user.name = "old";
    user.lastkm = 99;
    EXPECT_EQ(loadRecord(&user, 7, values, nullptr), 0);
    EXPECT_EQ(user.mId, -12);
    EXPECT_EQ(user.name, "bob");
    EXPECT_EQ(user.lastscore, 7);
    EXPECT_EQ(user.bestscore, 0);
    EXPECT_EQ(user.lastkm, 0);  // null column
    EXPECT_EQ(user.bestkm, 2147483647);
    EXPECT_EQ(user.jifen, 0);

    char* noName[] = {c2, nullptr, c2, c2, c2, c2, c2};
    loadRecord(&user, 7, noName, nullptr);
    EXPECT_EQ(user.name, "");

    struct Case {
        const char* text;
        bool want;
    };
    for (Case c : {Case{"1", true}, Case{"0", false}, Case{"2", true}, Case{nullptr, false}}) {
        char* v[] = {const_cast<char*>(c.text)};
        bool flag = !c.want;
        EXPECT_EQ(isExisted(&flag, 1, v, nullptr), 0);
        EXPECT_EQ(flag, c.want) << (c.text ? c.text : "null");
    }
}

TEST_F(DBUtilTest, UpdateOnMissingTableIsLoggedAndCarriesOn) {
    DBUtil::initDB(file().c_str());
    DBUtil::updateData(updateLastScoreSql(5));
    EXPECT_EQ(DBUtil::result, SQLITE_ERROR);
    DBUtil::updateData(updateLastKmSql(5));
    EXPECT_EQ(logged("插入记录失败，错误码:1 ，错误原因:no such table: userInfo"), 2);
    UserVO user;
    user.bestkm = 42;
    DBUtil::getDataInfo(kSelectUserInfo, &user);  // failed load: record unchanged, nothing logged
    EXPECT_EQ(user.bestkm, 42);
    EXPECT_EQ(logged("失败"), 2);
}

TEST_F(DBUtilTest, CorruptFileIsLoggedAndTheGameCarriesOn) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << std::string(4096, 'Z');
    }
    UserVO user = menuLaunch();
    EXPECT_EQ(user.mId, 0);
    EXPECT_EQ(user.name, "");
    EXPECT_EQ(logged("创建表失败，错误码:26 ，错误原因:file is not a database"), 1);
    EXPECT_EQ(logged("插入记录失败，错误码:26 ，错误原因:file is not a database"), 1);
    EXPECT_EQ(DBUtil::pDB, nullptr);
    EXPECT_EQ(DBUtil::errMsg, nullptr);
}

TEST_F(DBUtilTest, UnopenableFileIsLoggedAndTheGameCarriesOn) {
    fs::create_directories(file());  // a directory where the file should be: cannot be opened
    UserVO user = menuLaunch();
    EXPECT_EQ(user.mId, 0);
    EXPECT_EQ(logged("打开数据库失败，错误码:14 ，错误原因:unable to open database file"), 1);
    // SQLite keeps a handle that refuses every statement; each failure is logged with its words.
    EXPECT_EQ(logged("创建表失败，错误码:21 ，错误原因:bad parameter or other API misuse"), 1);
    EXPECT_EQ(logged("插入记录失败，错误码:21 ，错误原因:bad parameter or other API misuse"), 1);
    EXPECT_EQ(DBUtil::pDB, nullptr);
    EXPECT_EQ(DBUtil::errMsg, nullptr);
}

TEST_F(DBUtilTest, NoHandleIsNeverUsed) {
    // The closed state stands for an open that ran out of memory and left no handle.
    ASSERT_EQ(DBUtil::pDB, nullptr);
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    DBUtil::insertData(kInsertFirstRow);
    DBUtil::updateData(updateLastScoreSql(1));
    UserVO user;
    DBUtil::getDataInfo(kSelectUserInfo, &user);
    EXPECT_EQ(DBUtil::result, SQLITE_MISUSE);
    EXPECT_EQ(logged("创建表失败，错误码:21 ，错误原因:no database connection"), 1);
    EXPECT_EQ(logged("插入记录失败，错误码:21 ，错误原因:no database connection"), 2);
    EXPECT_FALSE(fs::exists(file()));
    DBUtil::closeDB();
    EXPECT_EQ(DBUtil::errMsg, nullptr);
}

TEST_F(DBUtilTest, ErrorTextIsReleasedAndClearedOnSuccessAndClose) {
    menuLaunch();
    DBUtil::initDB(file().c_str());
    DBUtil::updateData("update nowhere set a=1;");
    ASSERT_NE(DBUtil::errMsg, nullptr);
    DBUtil::updateData("update elsewhere set a=1;");  // the first text is released here (LSan sees it)
    ASSERT_NE(DBUtil::errMsg, nullptr);
    EXPECT_STREQ(DBUtil::errMsg, "no such table: elsewhere");
    DBUtil::updateData(updateLastScoreSql(3));
    EXPECT_EQ(DBUtil::errMsg, nullptr);
    DBUtil::updateData("update nowhere set a=1;");
    DBUtil::updateData("update nowhere set a=1;");
    DBUtil::closeDB();
    EXPECT_EQ(DBUtil::errMsg, nullptr);
    EXPECT_EQ(DBUtil::pDB, nullptr);
}

// Opens never nest; one that comes anyway replaces the old connection instead of losing it (LSan).
TEST_F(DBUtilTest, SecondOpenReplacesTheConnection) {
    menuLaunch();
    DBUtil::initDB(file().c_str());
    DBUtil::initDB(file().c_str());
    ASSERT_NE(DBUtil::pDB, nullptr);
    EXPECT_TRUE(DBUtil::tableIsExist(kUserInfoTable));
    DBUtil::closeDB();
    EXPECT_EQ(DBUtil::pDB, nullptr);
}

TEST_F(DBUtilTest, FailureMessagesAreUtf8) {
    DBUtil::initDB(file().c_str());
    DBUtil::createTable("create table broken(", "broken");
    DBUtil::insertData("insert into nowhere values (1)");
    DBUtil::closeDB();
    fs::create_directories(host.dataDir() + "/dir.db");
    DBUtil::initDB((host.dataDir() + "/dir.db").c_str());
    DBUtil::closeDB();
    // The words in UTF-8 bytes (GBK would give other bytes).
    const char* words[] = {
        "\xe5\x88\x9b\xe5\xbb\xba\xe8\xa1\xa8\xe5\xa4\xb1\xe8\xb4\xa5",                           // 创建表失败
        "\xe6\x8f\x92\xe5\x85\xa5\xe8\xae\xb0\xe5\xbd\x95\xe5\xa4\xb1\xe8\xb4\xa5",               // 插入记录失败
        "\xe6\x89\x93\xe5\xbc\x80\xe6\x95\xb0\xe6\x8d\xae\xe5\xba\x93\xe5\xa4\xb1\xe8\xb4\xa5"};  // 打开数据库失败
    for (const char* w : words) EXPECT_EQ(logged(std::string(w) + "，错误码:"), 1) << w;
}

// The record is an ordinary SQLite file: the command-line tool reads ours and we read its writes.
TEST_F(DBUtilTest, RecordIsSharedWithTheSqliteTool) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 not on PATH";
    menuLaunch();
    const std::string out = host.dataDir() + "/cli.txt";
    const std::string db = "'" + file() + "'";
    ASSERT_EQ(std::system(("sqlite3 " + db + " 'select * from userInfo' > '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1|admin|0|0|0|0|0");

    ASSERT_EQ(std::system(("sqlite3 " + db + " 'update userInfo set bestscore=120, bestkm=35'").c_str()), 0);
    UserVO user = menuLaunch();
    EXPECT_EQ(user.bestscore, 120);
    EXPECT_EQ(user.bestkm, 35);
    EXPECT_EQ(user.name, "admin");
}

}  // namespace

namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The files beside the record whose names begin with `prefix`, by name, with their bytes.
std::map<std::string, std::string> filesBeside(const std::string& record, const std::string& prefix) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(fs::path(record).parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found[name] = bytesOf(e.path());
    }
    return found;
}

// The record made whole through a fresh connection, as the menu does.
bool repair(const std::string& record) {
    DBUtil::initDB(record.c_str());
    const bool whole = DBUtil::makeRecordWhole();
    DBUtil::closeDB();
    return whole;
}

}  // namespace

// A record no reader can take is kept aside together with the journal beside it (one whose header was
// cleared, which SQLite leaves in place): the old journal neither stays beside the fresh record nor
// is lost.
TEST_F(DBUtilTest, ARecordMovedAsideTakesItsJournalAlong) {
    struct Case {
        const char* what;
        const char* aside;
        std::function<void()> damage;
    } cases[] = {
        {"not a database", "not-a-database", [&] { writeBytes(file(), std::string(3000, 'Z')); }},
        {"a damaged page", "damaged",
         [&] {
             menuLaunch();
             std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4096);
             f << std::string(200, '\xff');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(file()).parent_path());
        fs::create_directories(fs::path(file()).parent_path());
        c.damage();
        const std::string damaged = bytesOf(file());
        const std::string journal = std::string(1, '\0') + std::string(600, 'J');
        writeBytes(file() + "-journal", journal);

        EXPECT_TRUE(repair(file()));
        const auto aside = filesBeside(file(), "userInfo.db." + std::string(c.aside) + "-");
        ASSERT_EQ(aside.size(), 2u);
        EXPECT_EQ(aside.begin()->second, damaged);
        EXPECT_EQ(aside.begin()->first + "-journal", std::next(aside.begin())->first);
        EXPECT_EQ(std::next(aside.begin())->second, journal);
        EXPECT_FALSE(fs::exists(file() + "-journal"));
        EXPECT_EQ(rawRows(file(), "select name from userInfo"), std::vector<std::string>{"admin"});
    }
}

// Files already kept aside under this second's names (an earlier repair a moment ago) stay as they
// are; the new one gets a name of its own.
TEST_F(DBUtilTest, ARecordMovedAsideNeverReplacesOneKeptBefore) {
    std::map<std::string, std::string> before;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now, now + 1}) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        const std::string name = "userInfo.db.not-a-database-" + std::string(stamp);
        before[name] = "kept from before " + name;
        writeBytes(fs::path(file()).parent_path() / name, before[name]);
    }
    writeBytes(file(), std::string(3000, 'Z'));
    EXPECT_TRUE(repair(file()));
    auto after = filesBeside(file(), "userInfo.db.not-a-database-");
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(after[name], bytes) << name;
        after.erase(name);
    }
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->second, std::string(3000, 'Z'));
}


// A record the game did not make as it makes it is damage, moved aside like a file that is no
// database, and its fields never change places: read by the columns' names, a result can neither be
// taken for another's best nor lower one.
TEST_F(DBUtilTest, ARecordOfAnotherSchemaIsMovedAsideAndColumnsAreReadByName) {
    const char* kBests = "update userInfo set lastscore=60,bestscore=160,lastkm=30,bestkm=136,jifen=0";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool kept;  // a sound record that is left where it is
    } cases[] = {
        {"one flipped byte in the schema text leaves six columns",
         [&] {
             menuLaunch();
             rawExec(file(), kBests);
             std::string bytes = bytesOf(file());
             const size_t at = bytes.find("bestscore integer,lastkm");
             ASSERT_NE(at, std::string::npos);
             bytes[at + std::string("bestscore integer").size()] = ' ';
             writeBytes(file(), bytes);
         },
         false},
        {"a trigger that rewrites the best",
         [&] {
             menuLaunch();
             rawExec(file(), kBests);
             rawExec(file(), "create trigger t after update on userInfo begin update userInfo set bestscore=1; end");
         },
         false},
        {"a page of another table damaged (the record's own row reads)",
         [&] {
             menuLaunch();
             rawExec(file(), kBests);
             rawExec(file(), "create table other(x); insert into other values(zeroblob(3000)),(zeroblob(3000)),"
                             "(zeroblob(3000)),(zeroblob(3000))");
             const long pages = std::stol(rawRows(file(), "pragma page_count")[0]);
             std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
             f.seekp((pages - 1) * 4096 + 8);
             f << std::string(64, '\x5a');
         },
         false},
        {"the same columns in another order",
         [&] {
             rawExec(file(), "create table userInfo(bestkm integer,jifen integer,lastkm integer,mId integer primary key "
                             "autoincrement,bestscore integer,name text,lastscore integer);"
                             "insert into userInfo(name,lastscore,bestscore,lastkm,bestkm,jifen) values('admin',0,0,0,0,0)");
             rawExec(file(), kBests);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(file()).parent_path());
        fs::create_directories(fs::path(file()).parent_path());
        c.make();
        const std::string before = bytesOf(file());

        EXPECT_TRUE(repair(file()));
        const auto aside = filesBeside(file(), "userInfo.db.damaged-");
        UserVO user = menuLaunch();
        if (c.kept) {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(user.bestscore, 160);
            EXPECT_EQ(user.bestkm, 136);
            EXPECT_EQ(user.lastscore, 60);
            EXPECT_EQ(user.name, "admin");
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(aside.begin()->second, before);
            EXPECT_EQ(user.bestscore, 0);
            EXPECT_EQ(user.bestkm, 0);
        }
        // A result stored now is read back as the best of its mode, in its column.
        DBUtil::initDB(file().c_str());
        ASSERT_TRUE(DBUtil::makeRecordWhole());
        const StoredResult timed = DBUtil::storeResult(false, 100);
        ASSERT_TRUE(timed.stored);
        EXPECT_EQ(timed.newBest, !c.kept);
        EXPECT_EQ(timed.record.bestkm, c.kept ? 136 : 0);
        DBUtil::closeDB();
        user = menuLaunch();
        EXPECT_EQ(user.bestkm, c.kept ? 136 : 100);
        EXPECT_EQ(user.lastkm, 100);
        EXPECT_EQ(user.bestscore, c.kept ? 160 : 0);
    }
    EXPECT_GE(logged("its table is not the game's"), 2);
    EXPECT_EQ(logged("it fails SQLite's quick check"), 1);
}

// The first row put back cannot be committed (another program reads the record all along): the
// store says so, and its connection is left without the uncommitted row, not inside the transaction.
TEST_F(DBUtilTest, AFailedCommitIsRolledBackAndReported) {
    DBUtil::initDB(file().c_str());
    DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
    DBUtil::closeDB();
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from userInfo;", nullptr, nullptr, nullptr), SQLITE_OK);

    DBUtil::initDB(file().c_str());
    EXPECT_FALSE(DBUtil::makeRecordWhole());
    EXPECT_EQ(logged("cannot write the player record"), 1);
    EXPECT_NE(sqlite3_get_autocommit(DBUtil::pDB), 0) << "the transaction was left open";
    UserVO user;
    EXPECT_FALSE(DBUtil::readRecord(&user)) << "the uncommitted row reads as stored";
    DBUtil::closeDB();
    sqlite3_exec(reader, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(rawRows(file(), "select * from userInfo").empty());
}

namespace {

// A record file with this row, made through the store as the menu makes it.
void recordWith(const std::string& file, int lastscore, int bestscore, int lastkm, int bestkm) {
    DBUtil::initDB(file.c_str());
    DBUtil::makeRecordWhole();
    DBUtil::updateData("update userInfo set lastscore=" + std::to_string(lastscore) +
                       ",bestscore=" + std::to_string(bestscore) + ",lastkm=" + std::to_string(lastkm) +
                       ",bestkm=" + std::to_string(bestkm) + ";");
    DBUtil::closeDB();
}

// Two browser tabs saved the record: the bests are the higher of the two, the last results those this
// tab changed since the record both started from, else the stored one's.
TEST_F(DBUtilTest, MergeKeepsTheHigherBestsAndTheLastResultsThisWriterChanged) {
    struct Case {
        const char* what;
        int mine[4], stored[4], base[4];  // lastscore, bestscore, lastkm, bestkm
        bool hasBase;
        const char* want;
    };
    const Case cases[] = {
        {"an idle tab merges another's best", {0, 0, 0, 0}, {48, 48, 0, 0}, {0, 0, 0, 0}, true, "48|48|0|0"},
        {"both played the classic battle", {146, 146, 0, 0}, {168, 168, 0, 0}, {0, 0, 0, 0}, true, "146|168|0|0"},
        {"one classic, one timed", {30, 30, 5, 40}, {5, 60, 12, 40}, {5, 60, 5, 40}, true, "30|60|12|40"},
        {"no record read before", {7, 7, 0, 0}, {3, 90, 4, 9}, {0, 0, 0, 0}, false, "7|90|0|9"},
    };
    const std::string dir = fs::path(userInfoPath()).parent_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mine = dir + "/mine.db", stored = dir + "/stored.db", base = dir + "/base.db";
        for (const auto& f : {mine, stored, base}) std::remove(f.c_str());
        recordWith(mine, c.mine[0], c.mine[1], c.mine[2], c.mine[3]);
        recordWith(stored, c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
        if (c.hasBase) recordWith(base, c.base[0], c.base[1], c.base[2], c.base[3]);
        ASSERT_TRUE(DBUtil::mergeRecord(mine, stored, c.hasBase ? base : ""));
        EXPECT_EQ(rawRows(mine, "select lastscore,bestscore,lastkm,bestkm from userInfo"),
                  std::vector<std::string>{c.want});
        EXPECT_EQ(rawRows(mine, "select count(*) from userInfo"), std::vector<std::string>{"1"});
    }
    // A stored file that is no record leaves mine as it was.
    const std::string mine = dir + "/mine.db", junk = dir + "/junk.db";
    std::ofstream(junk) << std::string(2048, '#');
    EXPECT_FALSE(DBUtil::mergeRecord(mine, junk, ""));
    EXPECT_EQ(rawRows(mine, "select bestscore from userInfo"), std::vector<std::string>{"90"});
    EXPECT_EQ(DBUtil::pDB, nullptr);
}

}  // namespace

// A result whose update or commit fails after the transaction began (the disk full under the journal
// or under the record, another program reading the record throughout): not stored, not a new best,
// the reason in words, rolled back, and the connection stores the next result.
TEST_F(DBUtilTest, AResultThatFailsAfterTheTransactionBeganIsRolledBackAndSaysWhy) {
    struct Case {
        const char* what;
        const char* failing;  // the file whose writes fail with SQLITE_FULL; null: held by a reader
        const char* why;
    } cases[] = {
        {"the journal cannot be written", "userInfo.db-journal", "the disk is full"},
        {"the record cannot be written", "userInfo.db", "the disk is full"},
        {"another program reads the record", nullptr, "record in use elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file());
        recordWith(file(), 11, 700, 22, 88);
        testing_support::FaultyVfs vfs;
        sqlite3* reader = nullptr;
        DBUtil::initDB(file().c_str());
        ASSERT_TRUE(DBUtil::makeRecordWhole());
        if (c.failing) {
            vfs.failWrites(c.failing, SQLITE_FULL);
        } else {
            ASSERT_EQ(sqlite3_open(file().c_str(), &reader), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from userInfo;", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        const StoredResult failed = DBUtil::storeResult(true, 900);
        EXPECT_FALSE(failed.stored);
        EXPECT_FALSE(failed.newBest);
        EXPECT_EQ(failed.why, c.why);
        EXPECT_NE(sqlite3_get_autocommit(DBUtil::pDB), 0) << "the transaction was left open";

        vfs.heal();
        if (reader) sqlite3_exec(reader, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        UserVO now;
        ASSERT_TRUE(DBUtil::readRecord(&now));
        EXPECT_EQ(now.bestscore, 700) << "the failed result reads as stored";
        EXPECT_EQ(now.lastscore, 11);
        const StoredResult next = DBUtil::storeResult(false, 90);
        EXPECT_TRUE(next.stored) << next.why;
        EXPECT_TRUE(next.newBest);
        DBUtil::closeDB();
        EXPECT_EQ(rawRows(file(), "select lastscore,bestscore,lastkm,bestkm from userInfo"),
                  std::vector<std::string>{"11|700|90|90"});
    }
}
