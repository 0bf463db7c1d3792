#include "engine/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    return writeFileAtomically(path, bytes);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    // Write beside the file, make it durable, then swap it in: a crash leaves the old or the new file.
    // Every step is checked; a short write, a full disk or a failed sync is an error that keeps the
    // old file.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        logError("cannot write %s: %s", temp.c_str(), std::strerror(errno));
        return false;
    }
    int err = 0;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) err = errno ? errno : EIO;
    if (!err && std::fflush(f) != 0) err = errno;
    if (!err && ::fsync(fileno(f)) != 0) err = errno;
    if (std::fclose(f) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        logError("cannot save %s: %s; the old file is kept", path.c_str(), std::strerror(err));
        std::remove(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string dir = std::filesystem::path(path).parent_path().string();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

}  // namespace engine
