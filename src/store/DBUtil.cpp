#include "store/DBUtil.h"

#include <cstdlib>
#include <locale>
#include <sstream>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "store/UserVO.h"

sqlite3* DBUtil::pDB = nullptr;
char* DBUtil::errMsg = nullptr;
int DBUtil::result = SQLITE_OK;
std::string DBUtil::sqlstr;

namespace {

// UTF-8 (the source encoding), so any log reader shows the words.
constexpr const char* kOpenFailed = "打开数据库失败，错误码:%d ，错误原因:%s\n";
constexpr const char* kCreateFailed = "创建表失败，错误码:%d ，错误原因:%s\n";
constexpr const char* kInsertFailed = "插入记录失败，错误码:%d ，错误原因:%s\n";

const char* errText() { return DBUtil::errMsg ? DBUtil::errMsg : ""; }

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

std::string userInfoPath() {
    return engine::Stage::current()->getFileUtils().getWritablePath() + kUserInfoFile;
}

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

int loadRecord(void* para, int n_column, char** column_value, char** /*column_name*/) {
    engine::log("n_column:%d", n_column);
    UserVO* user = static_cast<UserVO*>(para);
    auto text = [&](int i) -> const char* {
        return i < n_column && column_value[i] ? column_value[i] : nullptr;
    };
    auto number = [&](int i) -> int32_t {
        const char* t = text(i);
        return t ? static_cast<int32_t>(std::atoi(t)) : 0;
    };
    user->mId = number(0);
    user->name = text(1) ? text(1) : "";
    user->lastscore = number(2);
    user->bestscore = number(3);
    user->lastkm = number(4);
    user->bestkm = number(5);
    user->jifen = number(6);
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
    result = sqlite3_open(db, &pDB);
    if (result != SQLITE_OK) {
        sqlite3_free(errMsg);
        errMsg = pDB ? sqlite3_mprintf("%s", sqlite3_errmsg(pDB)) : nullptr;
        engine::logError(kOpenFailed, result, errText());
    }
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
    if (result != SQLITE_OK) engine::logError(kCreateFailed, result, errText());
}

void DBUtil::insertData(std::string sql) {
    result = exec(sql, nullptr, nullptr);
    if (result != SQLITE_OK) engine::logError(kInsertFailed, result, errText());
}

void DBUtil::updateData(std::string sql) {
    result = exec(sql, nullptr, nullptr);
    if (result != SQLITE_OK) engine::logError(kInsertFailed, result, errText());
}

void DBUtil::getDataInfo(std::string sql, void* pSend) { exec(sql, loadRecord, pSend); }

void DBUtil::closeDB() {
    sqlite3_close(pDB);
    pDB = nullptr;
    sqlite3_free(errMsg);
    errMsg = nullptr;
}
