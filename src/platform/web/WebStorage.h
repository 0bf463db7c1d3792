#pragma once
// The writable directory in the browser: emscripten's IDBFS (IndexedDB) mounted at a directory of
// the page's file system. It is loaded from IndexedDB before the game starts; after a frame that
// wrote, renamed or deleted a file there, and whenever the page is hidden, it is synced back, one
// sync at a time (a request during a sync makes one more sync after it).
// Where IndexedDB is missing or refused, the directory stays in memory: the record and settings
// last only while the page is open.
#include <functional>
#include <string>

namespace platform::web {

class WebStorage {
public:
    // Mounts `dir` and loads it; `ready(persistent)` runs once that is done (or has failed).
    static void open(const std::string& dir, std::function<void(bool persistent)> ready);
    // Starts a sync when something changed since the last one (call after every frame).
    static void syncIfChanged();
    // Starts a sync now (the page is going away or out of sight).
    static void sync();
};

}  // namespace platform::web
