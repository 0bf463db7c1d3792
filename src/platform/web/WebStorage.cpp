// IDBFS through EM_JS. FS.syncfs must never run twice at once, so requests during a sync are folded
// into one more sync after it. Changes are noticed by wrapping the file system calls that make them, so
// every way of writing (the settings file's atomic rename, SQLite's writes and its journal) counts.
// Paths are absolute: the game reaches the directory through its full path.
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <utility>

namespace {
std::function<void(bool)>& readyCallback() {
    static std::function<void(bool)> ready;
    return ready;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_storage_loaded(int persistent) {
    auto ready = std::move(readyCallback());
    readyCallback() = nullptr;
    if (ready) ready(persistent != 0);
}

// clang-format off
EM_JS(void, zorvane_storage_open, (const char* dirPtr), {
  var dir = UTF8ToString(dirPtr);
  var S = Module.zorvaneStorage = {dir: dir, persistent: false, busy: false, again: false, changed: false,
                                   syncs: 0, failures: 0};
  try { FS.mkdir(dir); } catch (e) {}
  var inside = function(path) {
    return typeof path === 'string' && (path === dir || path.indexOf(dir + '/') === 0);
  };
  var mark = function(path) { if (inside(path)) S.changed = true; };
  // Every change to the directory goes through these file system calls (wrapped once).
  var wrap = function(name, pathOf) {
    var f = FS[name];
    FS[name] = function() { mark(pathOf.apply(null, arguments)); return f.apply(FS, arguments); };
  };
  var streamPath = function(stream) { return stream && stream.path; };
  var firstPath = function(p) { return typeof p === 'string' ? p : p && p.path; };
  wrap('write', streamPath);
  wrap('ftruncate', function(fd) { var st = FS.getStream(fd); return st && st.path; });
  wrap('truncate', firstPath);
  wrap('unlink', firstPath);
  wrap('rmdir', firstPath);
  wrap('rename', function(from, to) { mark(from); return to; });
  S.request = function() {
    if (!S.persistent) return;
    if (S.busy) { S.again = true; return; }
    S.busy = true;
    S.changed = false;
    FS.syncfs(false, function(err) {
      S.busy = false;
      if (err) { S.failures++; console.warn('storage: cannot save to IndexedDB: ' + err); } else { S.syncs++; }
      if (S.again) { S.again = false; S.request(); }
    });
  };
  var done = function(ok) { S.persistent = ok; Module._zorvane_storage_loaded(ok ? 1 : 0); };
  var idb = null;
  try { idb = window.indexedDB; } catch (e) {}
  if (!idb) { setTimeout(function() { done(false); }, 0); return; }
  try { FS.mount(IDBFS, {}, dir); } catch (e) { setTimeout(function() { done(false); }, 0); return; }
  FS.syncfs(true, function(err) {
    if (err) {
      console.warn('storage: IndexedDB refused (' + err + '); the record lasts while the page is open');
      try { FS.unmount(dir); FS.mkdir(dir); } catch (e) {}
    }
    done(!err);
  });
});

EM_JS(void, zorvane_storage_after_frame, (), {
  var S = Module.zorvaneStorage;
  if (S && S.changed && !S.busy) S.request();
});

EM_JS(void, zorvane_storage_sync, (), {
  var S = Module.zorvaneStorage;
  if (S) S.request();
});
// clang-format on

namespace platform::web {

void WebStorage::open(const std::string& dir, std::function<void(bool)> ready) {
    readyCallback() = std::move(ready);
    zorvane_storage_open(dir.c_str());
}

void WebStorage::syncIfChanged() { zorvane_storage_after_frame(); }

void WebStorage::sync() { zorvane_storage_sync(); }

}  // namespace platform::web
