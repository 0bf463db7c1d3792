#pragma once
// The writable directory's contract: where the settings and the player record live.
// - Ready: a host reads nothing there (it makes the stage, which reads the settings, and launches
//   the game) before whenReady's call-back; a desktop directory is ready at once, a browser mounts
//   its storage asynchronously.
// - Atomic write: a file is replaced whole; after a crash it holds the old content or the new.
// - Commit: makes everything written so far durable, files written directly (SQLite's) included.
//   The game commits after it flushes the settings and after the record store closes its database.
#include <functional>
#include <string>

namespace engine {

class Storage {
public:
    virtual ~Storage() = default;
    // The directory, ending with '/'.
    virtual const std::string& getPath() const = 0;
    // Calls `then` once the directory can be read (at once when it already can).
    virtual void whenReady(std::function<void()> then) = 0;
    // Replaces the file at `path` (in the directory) with `bytes`. False, after an error line naming
    // the file and the reason, when it could not; the old file is then kept.
    virtual bool writeAtomically(const std::string& path, const std::string& bytes) = 0;
    virtual void commit() = 0;
    // A few words for the player on the last failed write ("the disk is full"); empty after a success.
    const std::string& lastFailure() const { return failure_; }

protected:
    std::string failure_;
};

// A directory of the machine's file system. Its writes are durable when they return (the file is
// synced before the rename, the directory after it), so commit has nothing left to do.
class DirectoryStorage : public Storage {
public:
    // Creates the directory when missing and removes the temporary files of saves that were cut
    // short; an empty path is the working directory.
    explicit DirectoryStorage(std::string path);
    const std::string& getPath() const override { return path_; }
    void whenReady(std::function<void()> then) override { then(); }
    bool writeAtomically(const std::string& path, const std::string& bytes) override;
    void commit() override {}

private:
    std::string path_;
};

// The durable replacement DirectoryStorage does, for any path: a temporary file of its own beside it
// (so two programs saving at once never share one), write, fsync, rename, fsync of the directory.
// False (after an error line, and with a few words for the player in `why`) when a step failed.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* why = nullptr);

// Removes the temporary files that a save of `path` left behind when it was killed. A temporary file
// that a running save (of another copy of the game) still holds is left alone.
void removeStaleTemporaries(const std::string& path);

// The same for every temporary file of writeFileAtomically in a directory, whatever it was saving
// (DirectoryStorage does it as it starts).
void removeStaleTemporariesIn(const std::string& dir);

// An exclusive lock on a directory for as long as it lives, taken by every copy of the game that
// reads, changes and writes back a file there, so that no copy writes between another's read and
// write. A lock another program keeps is waited for a moment only.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// A few words for the player on an errno of a failed write.
std::string writeFailureWords(int err);

}  // namespace engine
