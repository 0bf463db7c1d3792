#include "store/DBUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <locale>
#include <sstream>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/BattleStore.h"
#include "store/UserVO.h"

sqlite3* DBUtil::pDB = nullptr;
char* DBUtil::errMsg = nullptr;
int DBUtil::result = SQLITE_OK;
std::string DBUtil::sqlstr;
std::string DBUtil::path;

namespace {

// UTF-8 (the source encoding), so any log reader shows the words.
constexpr const char* kOpenFailed = "打开数据库失败，错误码:%d ，错误原因:%s\n";
constexpr const char* kCreateFailed = "创建表失败，错误码:%d ，错误原因:%s\n";
constexpr const char* kInsertFailed = "插入记录失败，错误码:%d ，错误原因:%s\n";

const char* errText() { return DBUtil::errMsg ? DBUtil::errMsg : ""; }

// The record's own message, then the same in English with the file, on one line.
void logFailure(const char* message, const char* english, int code) {
    char text[512];
    std::snprintf(text, sizeof text, message, code, errText());
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    engine::logError("%s | %s (%s): error %d, %s", line.c_str(), english, DBUtil::path.c_str(), code, errText());
}

// A free name beside the file that says what it is: userInfo.db.not-a-database-20260101-120000.
std::string asideName(const std::string& file, const char* what) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + "." + what + "-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

// Moves the file aside with its journal (a journal left behind would be played into the fresh record).
// Empty, with the reason in `why`, when it could not be moved; nothing is ever deleted.
std::string moveAside(const std::string& file, const char* what, std::string& why) {
    const std::string aside = asideName(file, what);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    for (const char* side : {"-journal", "-wal"}) {
        if (std::filesystem::exists(file + side, ec)) std::filesystem::rename(file + side, aside + side, ec);
    }
    return aside;
}

int countRows(void* para, int /*n_column*/, char** /*column_value*/, char** /*column_name*/) {
    ++*static_cast<long*>(para);
    return 0;
}

struct CountedLoad {
    UserVO* user;
    int rows = 0;
    bool quiet = false;  // no "n_column" line: the results panel's read inside its transaction
};

void fillUser(UserVO* user, int n_column, char** column_value, char** column_name);

int loadCounted(void* para, int n_column, char** column_value, char** column_name) {
    auto* load = static_cast<CountedLoad*>(para);
    ++load->rows;
    if (load->quiet) {
        fillUser(load->user, n_column, column_value, column_name);
        return 0;
    }
    return loadRecord(load->user, n_column, column_value, column_name);
}

// Plain decimal whatever the global locale: no grouping, no fill.
std::string statement(const char* head, int32_t n, const char* middle = nullptr) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << head << n;
    if (middle) out << middle << n;
    out << ";";
    return out.str();
}

}  // namespace

std::string userInfoPath() { return engine::Stage::current()->getFileUtils().getWritablePath() + kUserInfoFile; }

std::string tableExistQuery(const std::string& tableName) {
    std::string quoted;
    quoted.reserve(tableName.size());
    for (char c : tableName) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return "select count(type) from sqlite_master where type='table' and name ='" + quoted + "'";
}

std::string updateBestScoreSql(int32_t score) {
    return statement("update userInfo set bestscore =", score, ",lastscore=");
}
std::string updateLastScoreSql(int32_t score) { return statement("update userInfo set lastscore =", score); }
std::string updateBestKmSql(int32_t km) { return statement("update userInfo set bestkm =", km, ",lastkm="); }
std::string updateLastKmSql(int32_t km) { return statement("update userInfo set lastkm =", km); }

int isExisted(void* para, int n_column, char** column_value, char** /*column_name*/) {
    bool* exists = static_cast<bool*>(para);
    *exists = n_column > 0 && column_value[0] && column_value[0][0] != '0';
    return 0;
}

namespace {

// The row's fields by the names of their columns, so a table whose columns stand in another order
// can never put one result in another's place. Without names (a caller of its own) the columns are
// taken in the table's order. A missing or null column reads as 0 or an empty name.
void fillUser(UserVO* user, int n_column, char** column_value, char** column_name) {
    const char* byField[7] = {};
    for (int i = 0; i < n_column; ++i) {
        for (int f = 0; f < 7; ++f) {
            const bool matches =
                column_name ? column_name[i] && sqlite3_stricmp(column_name[i], kUserInfoColumns[size_t(f)]) == 0 : i == f;
            if (matches) byField[f] = column_value[i];
        }
    }
    auto number = [&](int f) -> int32_t { return byField[f] ? static_cast<int32_t>(std::atoi(byField[f])) : 0; };
    user->mId = number(0);
    user->name = byField[1] ? byField[1] : "";
    user->lastscore = number(2);
    user->bestscore = number(3);
    user->lastkm = number(4);
    user->bestkm = number(5);
    user->jifen = number(6);
}

}  // namespace

int loadRecord(void* para, int n_column, char** column_value, char** column_name) {
    engine::log("n_column:%d", n_column);
    fillUser(static_cast<UserVO*>(para), n_column, column_value, column_name);
    return 0;
}

int DBUtil::exec(const std::string& sql, sqlite3_callback cb, void* ctx) {
    // SQLite hands over a fresh text on every failure; drop the old one so none is lost.
    sqlite3_free(errMsg);
    errMsg = nullptr;
    if (!pDB) {
        // An open that ran out of memory leaves no handle; report it like a failed statement.
        errMsg = sqlite3_mprintf("no database connection");
        return SQLITE_MISUSE;
    }
    int rc = sqlite3_exec(pDB, sql.c_str(), cb, ctx, &errMsg);
    // A connection whose open failed answers without a text; the code's own words still help.
    if (rc != SQLITE_OK && !errMsg) errMsg = sqlite3_mprintf("%s", sqlite3_errstr(rc));
    return rc;
}

void DBUtil::initDB(const char* db) {
    // Connections never nest; a still-open one would otherwise be lost.
    if (pDB) closeDB();
    path = db ? db : "";
    result = sqlite3_open(db, &pDB);
    if (result != SQLITE_OK) {
        sqlite3_free(errMsg);
        errMsg = pDB ? sqlite3_mprintf("%s", sqlite3_errmsg(pDB)) : nullptr;
        logFailure(kOpenFailed, "cannot open the player record", result);
    }
    // A record held by another program is waited for a moment instead of failing at once.
    if (pDB) sqlite3_busy_timeout(pDB, kBusyWaitMs);
}

bool DBUtil::tableIsExist(std::string name) {
    if (!pDB) return false;
    sqlstr = tableExistQuery(name);
    bool exists = false;
    result = exec(sqlstr, isExisted, &exists);
    return exists;
}

void DBUtil::createTable(std::string sql, std::string name) {
    if (tableIsExist(name)) return;
    result = exec(sql, nullptr, nullptr);
    if (result != SQLITE_OK) logFailure(kCreateFailed, "cannot create the table of the player record", result);
}

void DBUtil::insertData(std::string sql) {
    result = exec(sql, nullptr, nullptr);
    if (result != SQLITE_OK) logFailure(kInsertFailed, "cannot write the player record", result);
}

void DBUtil::updateData(std::string sql) {
    result = exec(sql, nullptr, nullptr);
    if (result != SQLITE_OK) logFailure(kInsertFailed, "cannot write the player record", result);
}

namespace {

// Why fillRecord found the record damaged, for the log line; empty when SQLite itself said so.
std::string s_damage;

// SQLITE_OK when the quick check finds nothing, else SQLITE_CORRUPT (or the code that stopped it).
int quickCheck(sqlite3* db) {
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, "pragma quick_check", -1, &q, nullptr);
    bool whole = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) {
            const unsigned char* first = sqlite3_column_text(q, 0);
            whole = first && std::string(reinterpret_cast<const char*>(first)) == "ok";
            rc = sqlite3_step(q);
            whole = whole && rc == SQLITE_DONE;
            if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_OK) return rc;
    return whole ? SQLITE_OK : SQLITE_CORRUPT;
}

}  // namespace

std::vector<std::string> tableColumns(sqlite3* db, const char* table, const char* schema) {
    std::vector<std::string> names;
    sqlite3_stmt* q = nullptr;
    const std::string sql = std::string("pragma ") + schema + ".table_info(" + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(q, 1);
            names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
        }
    }
    sqlite3_finalize(q);
    return names;
}

bool hasColumns(sqlite3* db, const char* table, const std::vector<const char*>& columns, const char* schema) {
    const std::vector<std::string> names = tableColumns(db, table, schema);
    if (names.size() != columns.size()) return false;
    for (const char* column : columns) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return sqlite3_stricmp(name.c_str(), column) == 0; }))
            return false;
    }
    // Nor may a trigger change what a statement of the game does.
    sqlite3_stmt* q = nullptr;
    bool triggered = true;
    const std::string sql = std::string("select count(*) from ") + schema +
                            ".sqlite_master where type='trigger' and tbl_name=?1 collate nocase";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, table, -1, SQLITE_STATIC);
        triggered = sqlite3_step(q) != SQLITE_ROW || sqlite3_column_int(q, 0) != 0;
    }
    sqlite3_finalize(q);
    return !triggered;
}

int DBUtil::fillRecord() {
    if (!tableIsExist(kUserInfoTable)) {
        if (result != SQLITE_OK) return result;
        createTable(kCreateUserInfo, kUserInfoTable);
        if (result == SQLITE_OK) insertData(kInsertFirstRow);
        return result;
    }
    // A table of other columns than the game's (a damaged schema text can leave one of six) would
    // take one result for another; a file SQLite's quick check finds damaged reads wrong somewhere.
    // Both are damage, moved aside like a file that is no database.
    if (!hasColumns(pDB, kUserInfoTable, kUserInfoColumns)) {
        s_damage = "its table is not the game's";
        return SQLITE_CORRUPT;
    }
    if (int rc = quickCheck(pDB); rc != SQLITE_OK) {
        s_damage = "it fails SQLite's quick check";
        return rc;
    }
    // Every row read whole: a damaged page shows here rather than as a record that never reads.
    long rows = 0;
    const int rc = exec(kSelectUserInfo, countRows, &rows);
    if (rc != SQLITE_OK) return rc;
    if (rows == 0) {
        // An interrupted first run of an older version, or a row deleted by hand: without it no result
        // would ever be stored again.
        engine::logError("the player record %s had no row; the first row is put back", path.c_str());
        insertData(kInsertFirstRow);
        return result;
    }
    return SQLITE_OK;
}

bool DBUtil::makeRecordWhole() {
    // A failed open (its code is still in result) leaves a handle that refuses everything.
    if (!pDB || result != SQLITE_OK) return false;
    for (int attempt = 0;; ++attempt) {
        // A write lock from the start: two copies started together make the record one after the
        // other, and the second finds it made.
        int rc = exec("begin immediate", nullptr, nullptr);
        const bool locked = rc == SQLITE_OK;
        if (locked) {
            rc = fillRecord();
            const int end = exec(rc == SQLITE_OK ? "commit" : "rollback", nullptr, nullptr);
            if (rc == SQLITE_OK && end != SQLITE_OK) {
                logFailure(kInsertFailed, "cannot write the player record", end);
                exec("rollback", nullptr, nullptr);
                return false;
            }
        }
        if (rc == SQLITE_OK) return true;
        const int kind = rc & 0xff;
        if (attempt > 0 || (kind != SQLITE_NOTADB && kind != SQLITE_CORRUPT)) {
            if (!locked) logFailure(kOpenFailed, "cannot lock the player record", rc);
            return false;
        }
        // Damaged beyond reading: kept aside under a name that says so, never deleted, and a fresh
        // record started in its place.
        const std::string file = path;
        const std::string what =
            kind == SQLITE_NOTADB ? "not a database" : s_damage.empty() ? "damaged" : "damaged (" + s_damage + ")";
        s_damage.clear();
        closeDB();
        std::string why;
        const std::string aside = moveAside(file, kind == SQLITE_NOTADB ? "not-a-database" : "damaged", why);
        if (aside.empty()) {
            engine::logError("the player record %s is %s and cannot be moved aside (%s); nothing is stored",
                             file.c_str(), what.c_str(), why.c_str());
            initDB(file.c_str());
            return false;
        }
        engine::logError("the player record %s was %s; it is kept as %s and a fresh record starts", file.c_str(),
                         what.c_str(), aside.c_str());
        initDB(file.c_str());
        if (!pDB || result != SQLITE_OK) return false;
    }
}

std::string recordFailureWords(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "record in use elsewhere";
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return "record is read-only";
        case SQLITE_CANTOPEN: return "record cannot be opened";
        case SQLITE_IOERR: return "disk error";
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return "record is damaged";
        case SQLITE_NOMEM: return "out of memory";
        // SQLite's own words for the rest: never a bare number.
        default: return sqlite3_errstr(code);
    }
}

StoredResult DBUtil::storeResult(bool classic, int32_t value) {
    StoredResult out;
    auto fail = [&](int code) {
        out.stored = false;
        out.newBest = false;
        out.code = code;
        out.why = recordFailureWords(code);
        engine::logError("the result %d is not stored (%s, error %d); the record %s stays as it was", int(value),
                         out.why.c_str(), code, path.c_str());
        return out;
    };
    if (!pDB) return fail(SQLITE_CANTOPEN);
    // The write lock first: no other copy can store between the read and the write.
    int rc = exec("begin immediate", nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    auto rollback = [&](int code) {
        exec("rollback", nullptr, nullptr);
        return fail(code);
    };
    CountedLoad load{&out.record, 0, true};
    rc = exec(kSelectUserInfo, loadCounted, &load);
    if (rc != SQLITE_OK) return rollback(rc);
    if (load.rows == 0) return rollback(SQLITE_NOTFOUND);
    out.read = true;
    const int32_t best = classic ? out.record.bestscore : out.record.bestkm;
    out.newBest = value > best;
    if (out.newBest) {
        if (tableIsExist(kUserInfoTable)) updateData(classic ? updateBestScoreSql(value) : updateBestKmSql(value));
    } else {
        updateData(classic ? updateLastScoreSql(value) : updateLastKmSql(value));
    }
    if (result != SQLITE_OK) return rollback(result);
    rc = exec("commit", nullptr, nullptr);
    if (rc != SQLITE_OK) {
        logFailure(kInsertFailed, "cannot write the player record", rc);
        return rollback(rc);
    }
    out.stored = true;
    return out;
}

namespace {

// The row of the record at `file` through a connection of its own; false when it cannot be read.
bool readRowOf(const std::string& file, int flags, sqlite3** keep, UserVO* user) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.c_str(), &db, flags, nullptr) == SQLITE_OK;
    CountedLoad load{user, 0, true};
    if (ok) ok = sqlite3_exec(db, kSelectUserInfo, loadCounted, &load, nullptr) == SQLITE_OK && load.rows > 0;
    if (ok && keep) {
        *keep = db;
        return true;
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

bool DBUtil::mergeRecord(const std::string& mine, const std::string& stored, const std::string& base) {
    UserVO theirs, start, own;
    if (!readRowOf(stored, SQLITE_OPEN_READONLY, nullptr, &theirs)) {
        engine::logError("cannot read the stored player record to merge with; this one is kept as it is");
        return false;
    }
    const bool hasBase = !base.empty() && readRowOf(base, SQLITE_OPEN_READONLY, nullptr, &start);
    sqlite3* db = nullptr;
    if (!readRowOf(mine, SQLITE_OPEN_READWRITE, &db, &own)) {
        engine::logError("cannot read the player record %s to merge into", mine.c_str());
        return false;
    }
    const int32_t lastscore = !hasBase || own.lastscore != start.lastscore ? own.lastscore : theirs.lastscore;
    const int32_t lastkm = !hasBase || own.lastkm != start.lastkm ? own.lastkm : theirs.lastkm;
    std::ostringstream sql;
    sql.imbue(std::locale::classic());
    sql << "update userInfo set lastscore=" << lastscore << ",bestscore=" << std::max(own.bestscore, theirs.bestscore)
        << ",lastkm=" << lastkm << ",bestkm=" << std::max(own.bestkm, theirs.bestkm) << ";";
    // The row and the battles together, or neither.
    auto run = [&](const std::string& text) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) engine::logError("cannot merge into the player record %s: %s", mine.c_str(), err ? err : "");
        sqlite3_free(err);
        return rc == SQLITE_OK;
    };
    sqlite3_stmt* attach = nullptr;
    bool attached = sqlite3_prepare_v2(db, "attach database ?1 as stored", -1, &attach, nullptr) == SQLITE_OK;
    if (attached) {
        sqlite3_bind_text(attach, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        attached = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    if (!attached) engine::logError("cannot open the stored record %s beside this one: %s", stored.c_str(), sqlite3_errmsg(db));
    bool ok = attached && run("begin immediate");
    if (ok) {
        ok = run(sql.str()) && BattleStore::mergeFrom(db, "stored") && run("commit");
        if (!ok) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
    if (attached) sqlite3_exec(db, "detach database stored", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

bool DBUtil::readRecord(UserVO* user) {
    UserVO read;
    CountedLoad load{&read};
    if (exec(kSelectUserInfo, loadCounted, &load) != SQLITE_OK || load.rows == 0) return false;
    *user = read;
    return true;
}

void DBUtil::getDataInfo(std::string sql, void* pSend) { exec(sql, loadRecord, pSend); }

void DBUtil::closeDB() {
    const bool wasOpen = pDB != nullptr;
    sqlite3_close(pDB);
    pDB = nullptr;
    // What the connection wrote becomes durable in every backend (a browser syncs its storage now).
    if (engine::Stage* stage = engine::Stage::current(); stage && wasOpen) stage->getStorage().commit();
    sqlite3_free(errMsg);
    errMsg = nullptr;
}
