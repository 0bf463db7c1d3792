#pragma once
// SQLite's default file layer with faults on demand, made the default while it lives: the writes to
// files whose name ends with a given text fail with a given code (SQLITE_FULL is a full disk), and
// the sleeps of a connection waiting for a lock are counted (so a test can let go of a lock once
// another connection is waiting for it, with no timing of its own).
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace testing_support {

class FaultyVfs {
public:
    FaultyVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "zorvane-faulty";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = open;
        vfs_.xSleep = sleep;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // From now on every write to a file whose name ends with `suffix` fails with `code`.
    void failWrites(const std::string& suffix, int code) {
        std::lock_guard<std::mutex> hold(mutex_);
        suffix_ = suffix;
        code_ = code;
    }
    void heal() { failWrites("", SQLITE_OK); }
    // How often a connection slept waiting for a lock another one holds.
    int sleeps() const { return sleeps_.load(); }

private:
    struct File {
        sqlite3_file base;
        FaultyVfs* vfs;
        char name[512];
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    int faultFor(const char* name) {
        std::lock_guard<std::mutex> hold(mutex_);
        const size_t n = std::strlen(name);
        if (code_ == SQLITE_OK || suffix_.empty() || n < suffix_.size()) return SQLITE_OK;
        return suffix_.compare(0, std::string::npos, name + n - suffix_.size()) == 0 ? code_ : SQLITE_OK;
    }

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FaultyVfs*>(vfs->pAppData);
        File* f = of(file);
        f->base.pMethods = nullptr;
        f->vfs = self;
        std::snprintf(f->name, sizeof f->name, "%s", name ? name : "");
        const int rc = self->real_->xOpen(self->real_, name, f->real(), flags, outFlags);
        if (rc == SQLITE_OK) f->base.pMethods = &methods();
        return rc;
    }
    static int sleep(sqlite3_vfs* vfs, int micros) {
        auto* self = static_cast<FaultyVfs*>(vfs->pAppData);
        ++self->sleeps_;
        return self->real_->xSleep(self->real_, micros);
    }
    // Version 1 of the methods: no shared memory and no memory map, so SQLite keeps to plain reads
    // and writes through here.
    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = {
            1,
            [](sqlite3_file* f) {
                sqlite3_file* r = of(f)->real();
                const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
                return rc;
            },
            [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
                return of(f)->real()->pMethods->xRead(of(f)->real(), buf, n, at);
            },
            [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
                if (int rc = of(f)->vfs->faultFor(of(f)->name); rc != SQLITE_OK) return rc;
                return of(f)->real()->pMethods->xWrite(of(f)->real(), buf, n, at);
            },
            [](sqlite3_file* f, sqlite3_int64 size) {
                return of(f)->real()->pMethods->xTruncate(of(f)->real(), size);
            },
            [](sqlite3_file* f, int flags) { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) {
                return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
            },
            [](sqlite3_file* f, int lock) { return of(f)->real()->pMethods->xLock(of(f)->real(), lock); },
            [](sqlite3_file* f, int lock) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), lock); },
            [](sqlite3_file* f, int* out) {
                return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
            },
            [](sqlite3_file* f, int op, void* arg) {
                return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
            },
            [](sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); },
            [](sqlite3_file* f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        return m;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::mutex mutex_;
    std::string suffix_;
    int code_ = SQLITE_OK;
    std::atomic<int> sleeps_{0};
};

}  // namespace testing_support
