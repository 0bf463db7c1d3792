// IDBFS's database, written through our own sync (see the header). One sync at a time: commits during
// a sync are folded into one more after it.
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <utility>

namespace {
// Set by whenReady just before the directory is opened. The page's script calls the exported
// functions below without an object, so each of them reaches the storage through this pointer and
// does nothing while it is null.
platform::web::WebStorage* g_storage = nullptr;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void zorvane_storage_loaded(int persistent) {
    if (g_storage) g_storage->loaded(persistent != 0);
}

// The three arguments are paths of files, not their contents; base is an empty string when this
// tab had read no earlier bytes. A 1 tells the script that the file at mine was rewritten and must
// be read again.
EMSCRIPTEN_KEEPALIVE int zorvane_storage_merge(const char* mine, const char* stored, const char* base) {
    return g_storage && g_storage->merge(mine, stored, base) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void zorvane_storage_changed() {
    if (g_storage) g_storage->changed();
}

}  // extern "C"

// clang-format off
EM_JS(void, zorvane_storage_open, (const char* dirPtr, const char* mergePtr), {
  var dir = UTF8ToString(dirPtr);
  while (dir.length > 1 && dir.charAt(dir.length - 1) === "/") dir = dir.slice(0, -1);
  // The names of the files merged rather than overwritten, '/' between them.
  var mergeNames = UTF8ToString(mergePtr).split("/").filter(function(n) { return n.length > 0; });
  var S = Module.zorvaneStorage = {dir: dir, persistent: false, busy: false, again: false, syncs: 0, failures: 0,
                                   pulls: 0, retries: 0, failing: 0, known: {}};
  var NOTICE = "Storage is failing: your progress is not being saved.";
  var RETRY_MS = [250, 1000, 3000];
  var same = function(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  };
  // The files of the directory now, by path (SQLite's journal only exists inside a statement).
  var local = function() {
    var out = {};
    FS.readdir(dir).forEach(function(name) {
      if (name === "." || name === ".." || /-journal$/.test(name)) return;
      var p = dir + "/" + name;
      try { if (FS.isFile(FS.stat(p).mode)) out[p] = FS.readFile(p); } catch (e) {}
    });
    return out;
  };
  var remember = function() { S.known = local(); };
  // One tab at a time reads, merges, writes and syncs.
  var locked = function(work) {
    if (navigator.locks && navigator.locks.request) return navigator.locks.request("zorvane-storage", work);
    return work();
  };
  var db = function() {
    return new Promise(function(resolve, reject) {
      IDBFS.getDB(dir, function(err, d) { if (err) reject(err); else resolve(d); });
    });
  };
  var done = function(tx) {
    return new Promise(function(resolve, reject) {
      tx.oncomplete = function() { resolve(); };
      tx.onerror = tx.onabort = function() { reject(tx.error || new Error("the transaction was aborted")); };
    });
  };
  var readRemote = function(d, paths) {
    var tx = d.transaction([IDBFS.DB_STORE_NAME], "readonly");
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    var got = {};
    paths.forEach(function(p) { store.get(p).onsuccess = function(e) { got[p] = e.target.result; }; });
    return done(tx).then(function() { return got; });
  };
  // The file another tab stored (the record, the settings), merged into ours against what we last
  // read; true when it did.
  var merged = function(p, stored) {
    if (mergeNames.indexOf(p.slice(dir.length + 1)) < 0 || !stored || !stored.contents) return false;
    FS.writeFile("/tmp/zorvane-stored", stored.contents);
    var base = S.known[p];
    if (base) FS.writeFile("/tmp/zorvane-base", base);
    var ok = Module.ccall("zorvane_storage_merge", "number", ["string", "string", "string"],
                          [p, "/tmp/zorvane-stored", base ? "/tmp/zorvane-base" : ""]) === 1;
    try { FS.unlink("/tmp/zorvane-stored"); } catch (e) {}
    try { FS.unlink("/tmp/zorvane-base"); } catch (e) {}
    return ok;
  };
  var channel = null;
  try { channel = new BroadcastChannel("zorvane-storage"); } catch (e) {}
  var push = function() {
    return locked(function() {
      return db().then(function(d) {
        var now = local();
        var changed = Object.keys(now).filter(function(p) { return !same(now[p], S.known[p]); });
        var gone = Object.keys(S.known).filter(function(p) { return !now[p]; });
        if (!changed.length && !gone.length) return [];
        return readRemote(d, changed).then(function(remote) {
          var mergedAny = false;
          changed.forEach(function(p) {
            var r = remote[p];
            // Someone else stored this file since we read it: the record and the settings are
            // merged, any other file (a replay) is this tab's latest choice.
            if (r && r.contents && !same(r.contents, S.known[p]) && merged(p, r)) {
              now[p] = FS.readFile(p);
              mergedAny = true;
            }
          });
          var tx = d.transaction([IDBFS.DB_STORE_NAME], "readwrite");
          var store = tx.objectStore(IDBFS.DB_STORE_NAME);
          changed.forEach(function(p) {
            store.put({timestamp: new Date(), mode: FS.stat(p).mode, contents: now[p]}, p);
          });
          gone.forEach(function(p) { store.delete(p); });
          return done(tx).then(function() {
            changed.forEach(function(p) { S.known[p] = now[p]; });
            gone.forEach(function(p) { delete S.known[p]; });
            if (mergedAny) Module._zorvane_storage_changed();
            return changed.concat(gone);
          });
        });
      });
    });
  };
  S.request = function() {
    if (!S.persistent) return;
    if (S.busy) { S.again = true; return; }
    S.busy = true;
    push().then(function(paths) {
      S.syncs++;
      if (S.failing && Module.clearNotice) Module.clearNotice(NOTICE);
      S.failing = 0;
      if (paths.length && channel) channel.postMessage({paths: paths});
    }, function(err) {
      S.failures++;
      S.failing++;
      console.warn("storage: cannot save to IndexedDB (try " + S.failing + "): " + err);
      if (S.failing === RETRY_MS.length && Module.notice) Module.notice(NOTICE);
      // Tried again, later and later; after the notice, every few seconds until it works.
      S.again = false;
      setTimeout(function() { S.retries++; S.request(); }, RETRY_MS[Math.min(S.failing, RETRY_MS.length) - 1]);
    }).then(function() {
      S.busy = false;
      if (S.again) { S.again = false; S.request(); }
    });
  };
  // Another tab stored these files: take up those this tab did not change; our own changes of the
  // record and the settings are merged with them (and saved by the next sync), of any other file kept.
  var pull = function(paths) {
    if (!S.persistent) return;
    locked(function() {
      return db().then(function(d) { return readRemote(d, paths); }).then(function(remote) {
        var now = local();
        var took = false, pending = false;
        paths.forEach(function(p) {
          var r = remote[p];
          if (!r || !r.contents || same(r.contents, S.known[p])) return;
          if (!now[p] || same(now[p], S.known[p])) {
            FS.writeFile(p, r.contents);
            took = true;
          } else {
            if (merged(p, r)) took = true;
            pending = true;
          }
          S.known[p] = r.contents;
        });
        S.pulls++;
        if (took) Module._zorvane_storage_changed();
        if (pending) S.request();
      });
    }).catch(function(err) { console.warn("storage: cannot read what another tab saved: " + err); });
  };
  if (channel) channel.onmessage = function(e) { if (e.data && e.data.paths) pull(e.data.paths); };

  var ready = function(ok) { S.persistent = ok; if (ok) remember(); Module._zorvane_storage_loaded(ok ? 1 : 0); };
  var idb = null;
  try { idb = window.indexedDB; } catch (e) {}
  if (!idb) { setTimeout(function() { ready(false); }, 0); return; }
  try { FS.mount(IDBFS, {}, dir); } catch (e) { setTimeout(function() { ready(false); }, 0); return; }
  FS.syncfs(true, function(err) {
    if (err) {
      console.warn('storage: IndexedDB refused (' + err + '); the record lasts while the page is open');
      try { FS.unmount(dir); } catch (e) {}
    }
    ready(!err);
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
    g_storage = this;
    std::string names;
    for (const auto& entry : merges_) names += entry.first + "/";
    zorvane_storage_open(getPath().c_str(), names.c_str());
}

bool WebStorage::merge(const std::string& mine, const std::string& stored, const std::string& base) {
    const size_t slash = mine.rfind('/');
    const auto found = merges_.find(slash == std::string::npos ? mine : mine.substr(slash + 1));
    return found != merges_.end() && found->second && found->second(mine, stored, base);
}

void WebStorage::loaded(bool persistent) {
    persistent_ = persistent;
    state_ = State::Ready;
    std::vector<std::function<void()>> now;
    // The state is already Ready and the queue emptied before the callbacks run, so one that calls
    // whenReady again runs its function directly and does not alter the list being walked.
    now.swap(waiting_);
    for (auto& then : now) then();
}

// Returns before anything is stored, as the sync finishes later in the page's script. Before the
// directory is loaded it does nothing.
void WebStorage::commit() {
    if (state_ == State::Ready) zorvane_storage_sync();
}

}  // namespace platform::web
