#include "engine/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "engine/Log.h"

namespace engine {

DirectoryStorage::DirectoryStorage(std::string path) : path_(std::move(path)) {
    if (path_.empty()) path_ = "./";
    if (path_.back() != '/') path_ += '/';
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec) logError("Storage: cannot create the writable directory %s: %s", path_.c_str(), ec.message().c_str());
}

bool DirectoryStorage::writeAtomically(const std::string& path, const std::string& bytes) {
    failure_.clear();
    return writeFileAtomically(path, bytes, &failure_);
}

namespace {

constexpr const char* kTempMark = ".tmp";

// A name no other save uses: the target's, the mark, then random letters. Not the game's rand(),
// whose sequence is the replay.
std::string temporaryName(const std::string& path) {
    static std::mt19937_64 draw{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = path + kTempMark + "-";
    for (int i = 0; i < 8; ++i) name += letters[draw() % (sizeof letters - 1)];
    return name;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// One try: 0, or the errno of the step that failed (the temporary file removed).
int writeOnce(const std::string& path, const std::string& bytes, std::string& temp) {
    int fd = -1;
    // Exclusive creation, as mkstemp does, through the plain open call.
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temp = temporaryName(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    // Held until closed: the start-up clean-up of another copy leaves a save being written alone.
    ::flock(fd, LOCK_EX);
    int err = 0;
    if (!writeAll(fd, bytes)) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    // Closed before the rename: a close that reports a lost write must keep the old file. (A copy
    // starting up may take the unlocked file for stale before the rename: ENOENT, and the caller
    // tries again.)
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) std::remove(temp.c_str());
    return err;
}

}  // namespace

std::string writeFailureWords(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "the disk is full";
        case EROFS:
        case EACCES:
        case EPERM: return "the folder is read-only";
        case ENOENT:
        case ENOTDIR: return "the folder is missing";
        default: return std::strerror(err);
    }
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* why) {
    // Write beside the file, make it durable, then swap it in: a crash leaves the old or the new file.
    // Every step is checked; a short write, a full disk or a failed sync is an error that keeps the
    // old file.
    struct stat st {};
    const bool hadFile = ::stat(path.c_str(), &st) == 0;
    std::string temp;
    int err = writeOnce(path, bytes, temp);
    // Another copy starting up took our temporary file for a stale one between its creation and its
    // lock: once more under a new name.
    for (int again = 0; err == ENOENT && again < 2; ++again) err = writeOnce(path, bytes, temp);
    if (err) {
        logError("cannot save %s: %s%s", path.c_str(), std::strerror(err), hadFile ? "; the old file is kept" : "");
        if (why) *why = writeFailureWords(err);
        return false;
    }
    // Make the rename itself durable.
    const std::string dir = std::filesystem::path(path).parent_path().string();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

void removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + kTempMark;
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string file = it->path().string();
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // Locked: a save of another copy is writing it right now.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (std::remove(file.c_str()) == 0) log("removed %s, left by a save that was cut short", file.c_str());
        }
        ::close(fd);
    }
}

}  // namespace engine
