#pragma once
// The player record store: static operations over one process-wide SQLite connection, and the
// text of every statement the game runs on the record. Each user opens, runs its statements and
// closes within one call chain; failures are logged and never stop the game.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/UserVO.h"

// The record's file name inside the writable directory.
inline constexpr const char* kUserInfoFile = "userInfo.db";
inline constexpr const char* kUserInfoTable = "userInfo";

inline constexpr const char* kCreateUserInfo =
    "create table userInfo(mId integer primary key autoincrement,name text,lastscore integer,bestscore "
    "integer,lastkm integer,bestkm integer,jifen integer)";
inline constexpr const char* kInsertFirstRow =
    "insert into userInfo (name,lastscore,bestscore,lastkm,bestkm,jifen) values ('admin',0,0,0,0,0)";
inline constexpr const char* kSelectUserInfo = "select * from userInfo";
// The record's columns as the create statement makes them; a table of any others is damage.
inline const std::vector<const char*> kUserInfoColumns = {"mId",    "name",   "lastscore", "bestscore",
                                                          "lastkm", "bestkm", "jifen"};

// How long a statement waits for a record that another program holds (a backup, a database browser,
// a second copy of the game) before it gives up.
inline constexpr int kBusyWaitMs = 1000;

// Writable directory + "userInfo.db", built from the running stage's file utilities.
std::string userInfoPath();

// The existence query for a table. The name goes in as an SQL string literal (quotes doubled),
// so no name can change what the query does.
std::string tableExistQuery(const std::string& tableName);

// Updates of the record (there is one row; none has a where-clause).
std::string updateBestScoreSql(int32_t score);  // new classic best: best and last score
std::string updateLastScoreSql(int32_t score);  // classic, no new best: last score only
std::string updateBestKmSql(int32_t km);        // new timed best: best and last distance
std::string updateLastKmSql(int32_t km);        // timed, no new best: last distance only

// The names of a table's columns in their order; empty when there is no such table.
std::vector<std::string> tableColumns(sqlite3* db, const char* table, const char* schema = "main");
// True when the table has exactly these columns, in any order (its rows are read by the columns'
// names; names compared as SQLite does), and no trigger acts on it.
bool hasColumns(sqlite3* db, const char* table, const std::vector<const char*>& columns, const char* schema = "main");

// Row call-backs for sqlite3_exec; both return 0 so every row is delivered.
// para is a bool*: true when column 0 does not start with '0' (a count of 1).
int isExisted(void* para, int n_column, char** column_value, char** column_name);
// para is a UserVO*: each row overwrites its seven fields, found by their columns' names (by position
// when column_name is null), so the last row wins.
int loadRecord(void* para, int n_column, char** column_value, char** column_name);

// What became of a result handed to the record (DBUtil::storeResult).
struct StoredResult {
    bool stored = false;  // the result is in the record
    bool read = false;    // `record` holds the row as the transaction read it, before the result
    UserVO record;
    bool newBest = false;  // the result beat the best that was read, and is now the best
    int code = SQLITE_OK;  // SQLite's code when not stored
    // A few words for the player when not stored ("record in use elsewhere").
    std::string why;
};

// A few words for the player on a failed SQLite code.
std::string recordFailureWords(int code);

class DBUtil {
public:
    // Opens (creating when missing) the file read-write into pDB; the code goes to result.
    static void initDB(const char* db);
    // False at once while closed; otherwise asks sqlite_master. A failed query answers false.
    static bool tableIsExist(std::string name);
    // Runs sql only when the table does not exist yet.
    static void createTable(std::string sql, std::string name);
    static void insertData(std::string sql);
    static void updateData(std::string sql);
    // Runs the query with loadRecord into the UserVO that pSend points at; nothing logged.
    static void getDataInfo(std::string sql, void* pSend);
    // Makes the open record whole in one transaction, so that no interruption can leave it half made:
    // the table and its first row together (the existence query, the create statement, the first-row
    // insert), and the row put back when the table has none. A file that SQLite does not know as a
    // database, or finds damaged (its quick check fails, or its table is not the game's), is moved
    // aside under a name that says so (never deleted), and a fresh record is started in its place.
    // False when the record could not be made whole (held by another program, read-only, full); each
    // cause is logged once. Called right after initDB, whose failure it does not repeat.
    static bool makeRecordWhole();
    // Stores a result of the classic (score) or timed (distance) battle in one immediate transaction:
    // the row is read (kSelectUserInfo), the result compared with the best read there, then the update
    // of best and last result when it beats that best (updateBestScoreSql, updateBestKmSql), else of
    // the last result alone (updateLastScoreSql, updateLastKmSql), then commit. So the best on record
    // never goes down, whatever another copy of the game wrote since the menu read it. On any failure
    // nothing is changed, the connection is left outside any transaction, and `why` says why in words.
    static StoredResult storeResult(bool classic, int32_t value);
    // Merges the record another writer stored (`stored`) into the one at `mine`, against the record
    // both started from (`base`, empty or unreadable when there was none): each mode's best is the
    // higher of the two, each last result the one this writer changed (else the stored one); the
    // battles are the union of both lists, then the ten best of each mode. In one transaction; works on
    // connections of its own, so the module state is left alone. False (mine left as it was, with a
    // log line) when either record cannot be read or mine cannot be written.
    static bool mergeRecord(const std::string& mine, const std::string& stored, const std::string& base);
    // The row (kSelectUserInfo) into *user; false (the record left as it was) when no row could be read.
    static bool readRecord(UserVO* user);
    // Closes pDB (when open) and releases the last error text.
    static void closeDB();

    // Module state, shared by every user of the store.
    static sqlite3* pDB;
    static char* errMsg;        // SQLite's text for the last failed statement; null after a success
    static int result;          // code of the last open or statement of initDB..updateData
    static std::string sqlstr;  // the last existence query built
    static std::string path;    // the file of the last open, named in the log lines

private:
    // Inside makeRecordWhole's transaction: the table and its row made when missing, every row read
    // once. The first failing code, else SQLITE_OK.
    static int fillRecord();
    // sqlite3_exec on pDB with errMsg released first; never touches a null handle.
    static int exec(const std::string& sql, sqlite3_callback cb, void* ctx);
};
