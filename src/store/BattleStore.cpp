#include "store/BattleStore.h"

#include <sqlite3.h>

#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/DBUtil.h"

namespace {

constexpr const char* kCreate =
    "create table if not exists battles(mId integer primary key autoincrement,at integer,mode integer,"
    "result integer,replay blob)";

// One connection for one call: opened on the record's file, closed (and the storage committed
// after a write) when it goes.
class Connection {
public:
    explicit Connection(bool writes) : writes_(writes), path_(userInfoPath()) {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
            fail("open");
            return;
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        ok_ = exec(kCreate);
    }
    ~Connection() {
        if (db_) sqlite3_close(db_);
        if (writes_ && ok_)
            if (engine::Stage* stage = engine::Stage::current()) stage->getStorage().commit();
    }
    bool ok() const { return ok_; }
    sqlite3* db() const { return db_; }
    bool exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        fail(sql);
        return false;
    }
    void fail(const char* what) {
        engine::logError("cannot keep the battles in %s (%s): %s", path_.c_str(), what,
                         db_ ? sqlite3_errmsg(db_) : "out of memory");
        ok_ = false;
    }

private:
    bool writes_;
    bool ok_ = false;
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
    BattleStoreWrite out;
    out.why = "battle not listed";
    Connection c(true);
    if (!c.ok() || !c.exec("begin immediate")) return out;
    bool done = false;
    {
        Statement insert(c, "insert into battles(at,mode,result,replay) values(?,?,?,?)");
        Statement prune(c,
                        "delete from battles where mode=?1 and mId not in (select mId from battles where mode=?1 "
                        "order by result desc,at asc,mId asc limit ?2)");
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
    if (!c.exec(done ? "commit" : "rollback")) return out;
    if (done) out = BattleStoreWrite{true, ""};
    return out;
}

std::vector<StoredBattle> BattleStore::best(int32_t mode) {
    std::vector<StoredBattle> out;
    Connection c(false);
    if (!c.ok()) return out;
    Statement q(c, "select mId,at,mode,result from battles where mode=? order by result desc,at asc,mId asc limit ?");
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
    Statement q(c, "select replay from battles where mId=?");
    if (!q) return {};
    sqlite3_bind_int64(q.get(), 1, id);
    if (q.step() != SQLITE_ROW) return {};
    const void* blob = sqlite3_column_blob(q.get(), 0);
    const int n = sqlite3_column_bytes(q.get(), 0);
    return blob && n > 0 ? std::string(static_cast<const char*>(blob), static_cast<size_t>(n)) : std::string();
}
