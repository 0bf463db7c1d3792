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
        DBUtil::updateData(r > user.bestscore ? updateBestScoreSql(r) : updateLastScoreSql(r));
        DBUtil::updateData(r > user.bestkm ? updateBestKmSql(r) : updateLastKmSql(r));
    }
    DBUtil::closeDB();
    engine::Log::clear();
    return 0;
}
