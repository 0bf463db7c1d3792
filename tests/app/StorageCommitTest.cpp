// The game keeps the storage contract: the settings go through an atomic write and are committed,
// and the record store commits once it has closed its database.
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "app/GameApp.h"
#include "engine/Storage.h"

namespace {

struct CountingStorage : engine::DirectoryStorage {
    using DirectoryStorage::DirectoryStorage;
    int writes = 0, commits = 0, commitsAfterLastWrite = 0;
    bool writeAtomically(const std::string& path, const std::string& bytes) override {
        ++writes;
        commitsAfterLastWrite = 0;
        return DirectoryStorage::writeAtomically(path, bytes);
    }
    void commit() override {
        ++commits;
        ++commitsAfterLastWrite;
    }
};

TEST(GameStorage, SettingsAndRecordAreCommittedAfterTheyAreWritten) {
    apptest::TempDir dir;
    CountingStorage storage(dir.path);
    auto config = apptest::config(dir.path);
    config.storage = &storage;
    platform::headless::HeadlessHost host(config);
    apptest::resetGameData(false, false);
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    // First run: the splash stores the three settings in one write, then commits it.
    EXPECT_EQ(storage.writes, 1);
    EXPECT_EQ(storage.commitsAfterLastWrite, 1);
    const int beforeMenu = storage.commits;
    host.step(apptest::kFramesToMenu);
    // The menu made and read the record, and committed after closing it.
    EXPECT_GT(storage.commits, beforeMenu);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/userInfo.db"));
}

}  // namespace
