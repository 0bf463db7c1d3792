#include "store/BattleStore.h"

#include <sqlite3.h>

#include <ctime>

#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/DBUtil.h"

namespace {

constexpr const char* kCreate =
    "create table if not exists battles(mId integer primary key autoincrement,at integer,mode integer,"
    "result integer,replay blob)";
const std::vector<const char*> kColumns = {"mId", "at", "mode", "result", "replay"};

// Only rows the game could have written take part: a column of another type (a blob of any size in
// place of a number) is never loaded, let alone sorted. typeof() reads a column's type, not its
// bytes; the mode is compared only inside a case, or SQLite would take typeof(mode) for known from
// the comparison and drop the test.
#define ZORVANE_GAME_ROW "typeof(at)='integer' and typeof(mode)='integer' and typeof(result)='integer'"
#define ZORVANE_OF_MODE                                                                                    \
    "typeof(at)='integer' and typeof(result)='integer' and case when typeof(mode)='integer' then mode=?1 " \
    "end"
// Best first; an equal result, the earlier battle, then the one stored first.
#define ZORVANE_BEST_FIRST "order by result desc,at asc,mId asc"

// Drops the battles of mode ?1 beyond the ?2 best.
constexpr const char* kPrune = "delete from battles where " ZORVANE_OF_MODE " and mId not in (select mId from battles "
                               "where " ZORVANE_OF_MODE " " ZORVANE_BEST_FIRST " limit ?2)";
constexpr const char* kBest = "select mId,at,mode,result from battles where " ZORVANE_OF_MODE " " ZORVANE_BEST_FIRST
                              " limit ?2";

// One connection for one call: opened on the record's file, closed (and the storage committed
// after a write) when it goes. The first failure is kept, with its code, and logged.
class Connection {
public:
    explicit Connection(bool writes) : writes_(writes), path_(userInfoPath()) {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
            fail("open");
            return;
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        if (!exec(kCreate)) return;
        if (!hasColumns(db_, kBattlesTable, kColumns)) {
            // A reader leaves a table it cannot use alone (no battles to show); the next battle's
            // write sets it aside.
            if (!writes_) {
                code_ = SQLITE_CORRUPT;
                return;
            }
            if (!setAside()) return;
        }
        ok_ = true;
    }
    ~Connection() {
        if (db_) sqlite3_close(db_);
        if (writes_ && wrote_)
            if (engine::Stage* stage = engine::Stage::current()) stage->getStorage().commit();
    }
    bool ok() const { return ok_; }
    sqlite3* db() const { return db_; }
    // A few words on the first failure.
    std::string why() const { return recordFailureWords(code_ == SQLITE_OK ? SQLITE_ERROR : code_); }
    void wrote() { wrote_ = true; }
    bool exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        fail(sql);
        return false;
    }
    void fail(const char* what) {
        const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
        engine::logError("cannot keep the battles in %s (%s): %s", path_.c_str(), what,
                         db_ ? sqlite3_errmsg(db_) : "out of memory");
        if (code_ == SQLITE_OK) code_ = code;
        ok_ = false;
    }

private:
    // A battles table of other columns keeps no battle (its insert fails for ever): it is kept under a
    // name that says so, and a fresh one takes its place.
    bool setAside() {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
        std::string aside = std::string("battles_damaged_") + stamp;
        for (int n = 2; !tableColumns(db_, aside.c_str()).empty(); ++n)
            aside = std::string("battles_damaged_") + stamp + "_" + std::to_string(n);
        const std::string sql = "begin immediate; alter table battles rename to " + aside + "; " + kCreate + "; commit";
        if (!exec(sql.c_str())) {
            sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
            return false;
        }
        wrote_ = true;
        engine::logError("the list of battles in %s was not the game's; it is kept as the table %s and a fresh list "
                         "starts", path_.c_str(), aside.c_str());
        return true;
    }

    bool writes_;
    bool ok_ = false;
    bool wrote_ = false;
    int code_ = SQLITE_OK;
    std::string path_;
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Connection& c, const char* sql) : c_(c) {
        if (c.ok() && sqlite3_prepare_v2(c.db(), sql, -1, &s_, nullptr) != SQLITE_OK) c.fail(sql);
    }
    ~Statement() { sqlite3_finalize(s_); }
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    // SQLITE_ROW or SQLITE_DONE; anything else is logged.
    int step() {
        const int rc = sqlite3_step(s_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) c_.fail(sqlite3_sql(s_));
        return rc;
    }

private:
    Connection& c_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

BattleStoreWrite BattleStore::add(int64_t when, int32_t mode, int32_t result, const std::string& replay) {
    Connection c(true);
    if (!c.ok() || !c.exec("begin immediate")) return {false, c.why()};
    bool done = false;
    {
        Statement insert(c, "insert into battles(at,mode,result,replay) values(?,?,?,?)");
        Statement prune(c, kPrune);
        if (insert && prune) {
            sqlite3_bind_int64(insert.get(), 1, when);
            sqlite3_bind_int(insert.get(), 2, mode);
            sqlite3_bind_int(insert.get(), 3, result);
            sqlite3_bind_blob(insert.get(), 4, replay.data(), static_cast<int>(replay.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(prune.get(), 1, mode);
            sqlite3_bind_int(prune.get(), 2, kBattlesKept);
            done = insert.step() == SQLITE_DONE && prune.step() == SQLITE_DONE;
        }
    }
    if (!done) {
        sqlite3_exec(c.db(), "rollback", nullptr, nullptr, nullptr);
        return {false, c.why()};
    }
    if (!c.exec("commit")) {
        // A commit refused (the record held, the disk full) may leave the transaction open.
        sqlite3_exec(c.db(), "rollback", nullptr, nullptr, nullptr);
        return {false, c.why()};
    }
    c.wrote();
    return {true, ""};
}

std::vector<StoredBattle> BattleStore::best(int32_t mode) {
    std::vector<StoredBattle> out;
    Connection c(false);
    if (!c.ok()) return out;
    Statement q(c, kBest);
    if (!q) return out;
    sqlite3_bind_int(q.get(), 1, mode);
    sqlite3_bind_int(q.get(), 2, kBattlesKept);
    while (q.step() == SQLITE_ROW) {
        StoredBattle b;
        b.id = sqlite3_column_int64(q.get(), 0);
        b.when = sqlite3_column_int64(q.get(), 1);
        b.mode = sqlite3_column_int(q.get(), 2);
        b.result = sqlite3_column_int(q.get(), 3);
        out.push_back(b);
    }
    return out;
}

std::string BattleStore::replayOf(int64_t id) {
    Connection c(false);
    if (!c.ok()) return {};
    // length() of a blob is its size, read without its bytes.
    Statement q(c, "select replay from battles where mId=? and length(replay)<=?");
    if (!q) return {};
    sqlite3_bind_int64(q.get(), 1, id);
    sqlite3_bind_int64(q.get(), 2, kLargestReplay);
    if (q.step() != SQLITE_ROW) return {};
    const void* blob = sqlite3_column_blob(q.get(), 0);
    const int n = sqlite3_column_bytes(q.get(), 0);
    return blob && n > 0 ? std::string(static_cast<const char*>(blob), static_cast<size_t>(n)) : std::string();
}

bool BattleStore::mergeFrom(sqlite3* db, const std::string& schema) {
    auto failed = [&](const char* what) {
        engine::logError("cannot merge the battles another tab stored (%s): %s", what, sqlite3_errmsg(db));
        return false;
    };
    if (sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) return failed("the list");
    if (!hasColumns(db, kBattlesTable, kColumns)) return failed("the list is not the game's");
    // A stored record without a list (of an older version, or its list not the game's) adds none.
    if (!hasColumns(db, kBattlesTable, kColumns, schema.c_str())) return true;
    // The same battle is in both when this tab read it from the other's earlier save.
    const std::string insert = "insert into main.battles(at,mode,result,replay) select at,mode,result,replay from " +
                               schema + ".battles s where " ZORVANE_GAME_ROW
                               " and not exists (select 1 from main.battles m where m.at=s.at and m.mode=s.mode and "
                               "m.result=s.result and m.replay is s.replay) order by mId";
    if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed("the insert");
    sqlite3_stmt* modes = nullptr;
    sqlite3_stmt* prune = nullptr;
    bool ok = sqlite3_prepare_v2(db, "select distinct mode from main.battles where typeof(mode)='integer'", -1, &modes,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kPrune, -1, &prune, nullptr) == SQLITE_OK;
    std::vector<int32_t> present;
    while (ok && sqlite3_step(modes) == SQLITE_ROW) present.push_back(sqlite3_column_int(modes, 0));
    for (int32_t mode : present) {
        if (!ok) break;
        sqlite3_bind_int(prune, 1, mode);
        sqlite3_bind_int(prune, 2, kBattlesKept);
        ok = sqlite3_step(prune) == SQLITE_DONE;
        sqlite3_reset(prune);
    }
    sqlite3_finalize(modes);
    sqlite3_finalize(prune);
    return ok || failed("the pruning");
}
