// The durable replacement of a file, watched at the calls that make it durable: this test program
// stands in for fsync, fclose and close (passing every call on to the C library) so a case can see where the
// temporary file was synced and make one of those calls fail as a failing disk would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Storage.h"

namespace fs = std::filesystem;

namespace {

struct Calls {
    std::vector<std::string> synced;       // files synced, in order, with what the file held then
    std::string failFsyncOf, failCloseOf;  // files whose path starts so fail fsync / fclose with EIO
} calls;

bool startsWith(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string pathOf(int fd) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const std::string path = pathOf(fd);
    if (startsWith(path, calls.failFsyncOf)) {
        errno = EIO;
        return -1;
    }
    const int rc = real(fd);
    if (!path.empty() && fs::is_regular_file(path))
        calls.synced.push_back(fs::path(path).filename().string() + "=" + readAll(path));
    return rc;
}

extern "C" int fclose(FILE* f) {
    static auto real = reinterpret_cast<int (*)(FILE*)>(dlsym(RTLD_NEXT, "fclose"));
    const bool fail = startsWith(pathOf(fileno(f)), calls.failCloseOf);
    const int rc = real(f);
    if (!fail) return rc;
    errno = EIO;  // the stream is gone either way, as after a close that reports a lost write
    return EOF;
}

extern "C" int close(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    const bool fail = startsWith(pathOf(fd), calls.failCloseOf);
    const int rc = real(fd);
    if (!fail) return rc;
    errno = EIO;
    return -1;
}

namespace {

class DurableWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zorvane-durable-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir + "/settings.xml";
        calls = {};
        engine::Log::setEcho(engine::Log::Echo::None);
        engine::Log::take();
    }
    void TearDown() override {
        calls = {};
        fs::remove_all(dir);
    }
    // Temporary files (each write names its own) still in the directory.
    bool temporaryLeft() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (startsWith(e.path().string(), file + ".tmp")) return true;
        return false;
    }
    std::string dir, file;
};

// The new bytes are on the disk before the name points at them: the temporary file is synced with
// its whole content, and the file is not yet replaced then.
TEST_F(DurableWrite, TheNewContentIsSyncedBeforeItReplacesTheFile) {
    ASSERT_TRUE(engine::writeFileAtomically(file, "old"));
    calls = {};
    ASSERT_TRUE(engine::writeFileAtomically(file, "new content"));
    EXPECT_EQ(readAll(file), "new content");
    ASSERT_FALSE(calls.synced.empty());
    const std::string& first = calls.synced.front();
    EXPECT_TRUE(startsWith(first, "settings.xml.tmp") && first.substr(first.find('=')) == "=new content")
        << first << ": the first sync must be the temporary file, whole, before the rename";
}

// A sync or a close that fails on a sick disk: the write says so (false and one error line naming the
// file), the old file is kept whole and no temporary file is left.
TEST_F(DurableWrite, AFailedStepIsReportedAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        {"failed sync",
         [&] {
             calls.failFsyncOf = file + ".tmp";
             return engine::writeFileAtomically(file, "new");
         }},
        {"failed close",
         [&] {
             calls.failCloseOf = file + ".tmp";
             return engine::writeFileAtomically(file, "new");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = {};
        ASSERT_TRUE(engine::writeFileAtomically(file, "old"));
        engine::Log::take();
        EXPECT_FALSE(c.write());
        calls = {};
        EXPECT_EQ(readAll(file), "old");
        EXPECT_FALSE(temporaryLeft());
        const auto lines = engine::Log::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("settings.xml"), std::string::npos) << lines[0];
    }
}

// The rename itself refused (here a directory holds the name): not saved, and said so.
TEST_F(DurableWrite, AFailedRenameIsReportedAsNotSaved) {
    fs::create_directories(file + "/inside");
    EXPECT_FALSE(engine::writeFileAtomically(file, "new"));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(temporaryLeft());
    const auto lines = engine::Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("settings.xml"), std::string::npos) << lines[0];
}

}  // namespace
