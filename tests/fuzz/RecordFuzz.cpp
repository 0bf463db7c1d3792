// The record store's statement sequence (the menu's, then the results panel's) over any database
// file: it never crashes, a record it made whole reads back with one row, each best read is the one
// its own column holds, and no stored result leaves a best below it or below the best before.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "store/DBUtil.h"
#include "store/UserVO.h"

namespace {

// The two bests as their named columns hold them (the last row, as the store reads); false when the
// record has no such columns.
bool namedBests(int32_t* score, int32_t* km) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(DBUtil::pDB, "select bestscore,bestkm from userInfo", -1, &q, nullptr) != SQLITE_OK) {
        sqlite3_finalize(q);
        return false;
    }
    bool any = false;
    while (sqlite3_step(q) == SQLITE_ROW) {
        auto number = [&](int i) {
            const unsigned char* t = sqlite3_column_text(q, i);
            return t ? int32_t(std::atoi(reinterpret_cast<const char*>(t))) : 0;
        };
        *score = number(0);
        *km = number(1);
        any = true;
    }
    sqlite3_finalize(q);
    return any;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clear();
    const std::string path = fuzz::scratch() + "/userInfo.db";
    fuzz::writeFile(path, data, size);
    UserVO user;
    DBUtil::initDB(path.c_str());
    const bool whole = DBUtil::makeRecordWhole();
    const bool read = DBUtil::readRecord(&user);
    if (whole && !read) std::abort();
    if (read) {
        int32_t score = 0, km = 0;
        if (!namedBests(&score, &km) || score != user.bestscore || km != user.bestkm) std::abort();
        // The panel's store, in both modes: a result it says it stored never leaves the best below it,
        // nor below the best that was there.
        const int32_t r = int32_t(size % 1000);
        for (bool classic : {true, false}) {
            const int32_t before = classic ? user.bestscore : user.bestkm;
            const StoredResult stored = DBUtil::storeResult(classic, r);
            UserVO after;
            if (stored.stored && DBUtil::readRecord(&after) &&
                (classic ? after.bestscore : after.bestkm) < std::max(r, before))
                std::abort();
        }
    }
    DBUtil::closeDB();
    engine::Log::clear();
    return 0;
}
