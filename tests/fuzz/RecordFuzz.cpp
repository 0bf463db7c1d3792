// The record store's statement sequence (the menu's, then the results panel's) over any database
// file: it never crashes, and a record it made whole reads back with one row.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "store/DBUtil.h"
#include "store/UserVO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clear();
    const std::string path = fuzz::scratch() + "/userInfo.db";
    fuzz::writeFile(path, data, size);
    UserVO user;
    DBUtil::initDB(path.c_str());
    const bool whole = DBUtil::makeRecordWhole();
    const bool read = DBUtil::readRecord(&user);
    if (whole && !read) std::abort();
    const int32_t r = int32_t(size);
    if (read) {
        // The panel's store, in both modes: a result it says it stored never leaves the best below it.
        for (bool classic : {true, false}) {
            const StoredResult stored = DBUtil::storeResult(classic, r);
            UserVO after;
            if (stored.stored && DBUtil::readRecord(&after) && (classic ? after.bestscore : after.bestkm) < r)
                std::abort();
        }
    }
    DBUtil::closeDB();
    engine::Log::clear();
    return 0;
}
