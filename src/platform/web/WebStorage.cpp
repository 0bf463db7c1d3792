// IDBFS through EM_JS. FS.syncfs must never run twice at once, so commits during a sync are folded
// into one more sync after it.
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <utility>

namespace {
platform::web::WebStorage* g_loading = nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_storage_loaded(int persistent) {
    if (platform::web::WebStorage* s = g_loading) {
        g_loading = nullptr;
        s->loaded(persistent != 0);
    }
}

// clang-format off
EM_JS(void, zorvane_storage_open, (const char* dirPtr), {
  var dir = UTF8ToString(dirPtr);
  while (dir.length > 1 && dir.charAt(dir.length - 1) === "/") dir = dir.slice(0, -1);
  var S = Module.zorvaneStorage = {dir: dir, persistent: false, busy: false, again: false, syncs: 0, failures: 0};
  S.request = function() {
    if (!S.persistent) return;
    if (S.busy) { S.again = true; return; }
    S.busy = true;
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
      try { FS.unmount(dir); } catch (e) {}
    }
    done(!err);
  });
});

EM_JS(void, zorvane_storage_sync, (), {
  var S = Module.zorvaneStorage;
  if (S) S.request();
});
// clang-format on

namespace platform::web {

void WebStorage::whenReady(std::function<void()> then) {
    if (state_ == State::Ready) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
    if (state_ == State::Loading) return;
    state_ = State::Loading;
    g_loading = this;
    zorvane_storage_open(getPath().c_str());
}

void WebStorage::loaded(bool persistent) {
    persistent_ = persistent;
    state_ = State::Ready;
    std::vector<std::function<void()>> now;
    now.swap(waiting_);
    for (auto& then : now) then();
}

void WebStorage::commit() {
    if (state_ == State::Ready) zorvane_storage_sync();
}

}  // namespace platform::web
