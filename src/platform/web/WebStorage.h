#pragma once
// The writable directory in the browser: emscripten's IDBFS (IndexedDB) mounted at a directory of
// the page's file system. Ready once it is loaded from IndexedDB; each commit, and the page being
// hidden, syncs it back, one sync at a time (a commit during a sync makes one more sync after it).
// Where IndexedDB is missing or refused, the directory stays in memory: the record and settings
// last only while the page is open.
#include <functional>
#include <string>
#include <vector>

#include "engine/Storage.h"

namespace platform::web {

class WebStorage final : public engine::DirectoryStorage {
public:
    explicit WebStorage(std::string path) : DirectoryStorage(std::move(path)) {}
    // Mounts and loads the directory on the first call; every `then` runs once that is done.
    void whenReady(std::function<void()> then) override;
    void commit() override;
    // False when the directory lives only in memory (known once ready).
    bool isPersistent() const { return persistent_; }

    // Called by the page's script when the load has finished.
    void loaded(bool persistent);

private:
    enum class State { Unmounted, Loading, Ready };
    State state_ = State::Unmounted;
    bool persistent_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace platform::web
