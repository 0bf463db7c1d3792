#include "engine/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
    // Whatever a killed save left (the replays' files, the record's neighbours): gone at the start.
    removeStaleTemporariesIn(path_);
}

bool DirectoryStorage::writeAtomically(const std::string& path, const std::string& bytes) {
    failure_.clear();
    return writeFileAtomically(path, bytes, &failure_);
}

namespace {

constexpr const char* kTempMark = ".tmp";
constexpr size_t kTempLetters = 8;

// A name no other save uses: the target's, the mark, then random letters. Not the game's rand(),
// whose sequence is the replay.
std::string temporaryName(const std::string& path) {
    static std::mt19937_64 draw{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = path + kTempMark + "-";
    for (size_t i = 0; i < kTempLetters; ++i) name += letters[draw() % (sizeof letters - 1)];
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
        case EISDIR: return "a folder stands in its place";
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

namespace {

// Removes one temporary file unless a running save (of another copy of the game) holds it.
void removeIfStale(const std::filesystem::path& entry) {
    const std::string file = entry.string();
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    // Locked: a save of another copy is writing it right now.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (std::remove(file.c_str()) == 0) log("removed %s, left by a save that was cut short", file.c_str());
    }
    ::close(fd);
}

template <typename Pick>
void removeStaleIn(const std::filesystem::path& dir, Pick pick) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (pick(it->path().filename().string())) removeIfStale(it->path());
    }
}

// A temporary file of writeFileAtomically: any name, the mark, '-' and the random letters.
bool isTemporaryName(const std::string& name) {
    const std::string mark = std::string(kTempMark) + "-";
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0 || name.size() - at - mark.size() != kTempLetters) return false;
    return std::all_of(name.begin() + long(at + mark.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + kTempMark;
    removeStaleIn(target.has_parent_path() ? target.parent_path() : ".",
                  [&](const std::string& name) { return name.compare(0, prefix.size(), prefix) == 0; });
}

void removeStaleTemporariesIn(const std::string& dir) { removeStaleIn(dir.empty() ? "." : dir, isTemporaryName); }

DirectoryLock::DirectoryLock(const std::string& dir) {
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Held only while a file is read, changed and written: a copy that holds it longer is stuck, and
    // is not waited for beyond a moment.
    for (int tries = 0; tries < 200; ++tries) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        ::usleep(5000);
    }
    logError("Storage: %s stays locked by another program; saving without waiting for it", dir.c_str());
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}

}  // namespace engine
