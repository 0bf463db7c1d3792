#include "store/BattleStore.h"

#include <sqlite3.h>

#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/DBUtil.h"

namespace {

constexpr const char* kCreate =
    "create table if not exists battles(mId integer primary key autoincrement,at integer,mode integer,"
    "result integer,replay blob,pace blob,day integer not null default 0);"
    "create table if not exists medals(name text primary key,at integer)";

// Columns a record made by an earlier version lacks: added in place, the battles it holds kept (they
// have no pace line and are no battle of a day).
constexpr const char* kLaterColumns[][2] = {{"pace", "alter table battles add column pace blob"},
                                            {"day", "alter table battles add column day integer not null default 0"}};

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
        for (const auto& column : kLaterColumns)
            if (ok_ && !hasColumn(column[0])) ok_ = exec(column[1]);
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
    bool hasColumn(const char* name) {
        const std::string sql = std::string("select ") + name + " from battles limit 0";
        sqlite3_stmt* s = nullptr;
        const bool has = sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK;
        sqlite3_finalize(s);
        return has;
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

BattleStoreWrite BattleStore::add(int64_t when, int32_t mode, int32_t result, const std::string& replay,
                                  const std::string& pace, int32_t day) {
    BattleStoreWrite out;
    out.why = "battle not listed";
    Connection c(true);
    if (!c.ok() || !c.exec("begin immediate")) return out;
    bool done = false;
    {
        Statement insert(c, "insert into battles(at,mode,result,replay,pace,day) values(?,?,?,?,?,?)");
        Statement prune(c,
                        "delete from battles where mode=?1 and day=?3 and mId not in (select mId from battles where "
                        "mode=?1 and day=?3 order by result desc,at asc,mId asc limit ?2)");
        if (insert && prune) {
            sqlite3_bind_int64(insert.get(), 1, when);
            sqlite3_bind_int(insert.get(), 2, mode);
            sqlite3_bind_int(insert.get(), 3, result);
            sqlite3_bind_blob(insert.get(), 4, replay.data(), static_cast<int>(replay.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert.get(), 5, pace.data(), static_cast<int>(pace.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert.get(), 6, day);
            sqlite3_bind_int(prune.get(), 1, mode);
            sqlite3_bind_int(prune.get(), 2, kBattlesKept);
            sqlite3_bind_int(prune.get(), 3, day);
            done = insert.step() == SQLITE_DONE && prune.step() == SQLITE_DONE;
        }
    }
    if (!c.exec(done ? "commit" : "rollback")) return out;
    if (done) out = BattleStoreWrite{true, ""};
    return out;
}

std::vector<StoredBattle> BattleStore::best(int32_t mode, int32_t day) {
    std::vector<StoredBattle> out;
    Connection c(false);
    if (!c.ok()) return out;
    Statement q(c,
                "select mId,at,mode,result,day from battles where mode=? and day=? order by result desc,at asc,mId "
                "asc limit ?");
    if (!q) return out;
    sqlite3_bind_int(q.get(), 1, mode);
    sqlite3_bind_int(q.get(), 2, day);
    sqlite3_bind_int(q.get(), 3, kBattlesKept);
    while (q.step() == SQLITE_ROW) {
        StoredBattle b;
        b.id = sqlite3_column_int64(q.get(), 0);
        b.when = sqlite3_column_int64(q.get(), 1);
        b.mode = sqlite3_column_int(q.get(), 2);
        b.result = sqlite3_column_int(q.get(), 3);
        b.day = sqlite3_column_int(q.get(), 4);
        out.push_back(b);
    }
    return out;
}

std::string BattleStore::replayOf(int64_t id) { return blobOf(id, "select replay from battles where mId=?"); }

std::string BattleStore::paceOf(int64_t id) { return blobOf(id, "select pace from battles where mId=?"); }

std::string BattleStore::blobOf(int64_t id, const char* sql) {
    Connection c(false);
    if (!c.ok()) return {};
    Statement q(c, sql);
    if (!q) return {};
    sqlite3_bind_int64(q.get(), 1, id);
    if (q.step() != SQLITE_ROW) return {};
    const void* blob = sqlite3_column_blob(q.get(), 0);
    const int n = sqlite3_column_bytes(q.get(), 0);
    return blob && n > 0 ? std::string(static_cast<const char*>(blob), static_cast<size_t>(n)) : std::string();
}

MedalsWrite BattleStore::earn(const std::vector<std::string>& names, int64_t when) {
    MedalsWrite out;
    if (names.empty()) {
        out.stored = true;
        return out;
    }
    Connection c(true);
    if (!c.ok() || !c.exec("begin immediate")) return out;
    bool done = true;
    std::vector<std::string> fresh;
    {
        Statement insert(c, "insert or ignore into medals(name,at) values(?,?)");
        done = static_cast<bool>(insert);
        for (size_t i = 0; done && i < names.size(); ++i) {
            sqlite3_reset(insert.get());
            sqlite3_bind_text(insert.get(), 1, names[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.get(), 2, when);
            done = insert.step() == SQLITE_DONE;
            if (done && sqlite3_changes(c.db()) > 0) fresh.push_back(names[i]);
        }
    }
    if (!c.exec(done ? "commit" : "rollback") || !done) return out;
    out.stored = true;
    out.first = std::move(fresh);
    return out;
}

std::vector<std::string> BattleStore::medals() {
    std::vector<std::string> out;
    Connection c(false);
    if (!c.ok()) return out;
    Statement q(c, "select name from medals order by at asc,name asc");
    if (!q) return out;
    while (q.step() == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(q.get(), 0);
        if (name) out.emplace_back(reinterpret_cast<const char*>(name));
    }
    return out;
}
