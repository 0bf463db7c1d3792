#pragma once
// The writable directory in the browser: emscripten's IDBFS (IndexedDB) mounted at a directory of
// the page's file system, loaded from IndexedDB before the game reads it. Saving is our own, not
// IDBFS's timestamp-based push of the whole directory: a tab writes back only the files whose bytes
// changed since it last read or wrote them, under a Web Lock so that one tab writes at a time, and
// merges the player record and the settings with what another tab stored meanwhile (the `merge`
// hooks). Other tabs
// hear of each save (BroadcastChannel), take up the files they did not change themselves, and the
// game is told (the `changed` hook). A failed save is retried; while it keeps failing the page's
// notice says that progress is not being saved. Where IndexedDB is missing or refused, the directory
// stays in memory: the record and settings last only while the page is open.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Storage.h"

namespace platform::web {

class WebStorage final : public engine::DirectoryStorage {
public:
    // mine, stored, base (the file both started from; empty when there is none): true when `mine`
    // now holds the merge.
    using Merge = std::function<bool(const std::string&, const std::string&, const std::string&)>;

    // The settings are merged key by key from the start; the player record is the game's to add.
    explicit WebStorage(std::string path) : DirectoryStorage(std::move(path)) {
        setMerge(engine::KeyValueStore::kFileName, engine::KeyValueStore::mergeFiles);
    }
    // Mounts and loads the directory on the first call; every `then` runs once that is done.
    void whenReady(std::function<void()> then) override;
    void commit() override;
    // False when the directory lives only in memory (known once ready).
    bool isPersistent() const { return persistent_; }

    // A file merged rather than overwritten when another tab stored it meanwhile (a name in the
    // directory), and how; before the first whenReady. Any other file is this tab's latest choice.
    void setMerge(const std::string& file, Merge merge) { merges_[file] = std::move(merge); }
    // Called after files of the directory were replaced by what another tab stored.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Called by the page's script.
    void loaded(bool persistent);
    bool merge(const std::string& mine, const std::string& stored, const std::string& base);
    void changed() {
        if (changed_) changed_();
    }

private:
    enum class State { Unmounted, Loading, Ready };
    State state_ = State::Unmounted;
    bool persistent_ = false;
    std::vector<std::function<void()>> waiting_;
    std::map<std::string, Merge> merges_;
    std::function<void()> changed_;
};

}  // namespace platform::web
