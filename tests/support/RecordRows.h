#pragma once
// The player record's file seen through a connection of its own (not the store's), as the sqlite3
// tool or another copy of the game would see it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace gametest {

// The rows of a query, each its columns joined by '|' (NULL for a null). The file is opened for
// writing but never created: a journal a failed write left is rolled back first, as by any copy of
// the game.
inline std::vector<std::string> rawRows(const std::string& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_exec(
        db, sql.c_str(),
        [](void* ctx, int n, char** v, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(v[i] ? v[i] : "NULL");
            static_cast<std::vector<std::string>*>(ctx)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
}

// Runs statements on the file (created when missing); a failure fails the test.
inline void rawExec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

}  // namespace gametest
