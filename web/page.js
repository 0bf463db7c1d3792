// The page around the game: loading indicator, the one-line notice, the service worker,
// and window.zorvane, through which tests read the game's state and hand it to the autopilot.
'use strict';
(function () {
  const loading = document.getElementById('loading');
  const noticeLine = document.getElementById('notice');
  const canvas = document.getElementById('canvas');

  // The loading screen: the share of the download, or, when it failed, one line and a retry.
  const fill = loading.querySelector('.fill'), percent = loading.querySelector('.percent');
  function progress(share) {
    const p = Math.max(0, Math.min(100, Math.floor(100 * share)));
    fill.style.width = p + '%';
    percent.textContent = `Loading… ${p}%`;
  }
  function downloadFailed() {
    for (const e of loading.querySelectorAll('.bar, .percent')) e.style.display = 'none';
    loading.querySelector('.failed').style.display = 'block';
    const retry = loading.querySelector('button');
    retry.style.display = 'block';
    retry.onclick = () => location.reload();
  }

  const installed = () => ['standalone', 'fullscreen', 'minimal-ui'].some((m) => window.matchMedia(`(display-mode: ${m})`).matches);

  function notice(text) {
    noticeLine.textContent = text;
    noticeLine.style.display = 'block';
  }

  // Takes the notice away when it still says `text` (a storage failure that has mended).
  function clearNotice(text) {
    if (noticeLine.textContent !== text) return;
    noticeLine.textContent = '';
    noticeLine.style.display = 'none';
  }

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // Nothing on the page scrolls or zooms, not even a pinch that starts outside the canvas.
  document.addEventListener('touchmove', (e) => e.preventDefault(), {passive: false});
  document.addEventListener('gesturestart', (e) => e.preventDefault());

  if (typeof WebAssembly !== 'object') {
    loading.style.display = 'none';
    notice('This browser cannot run WebAssembly, which Zorvane needs.');
    return;
  }

  let started = false;
  const Module = {
    canvas,
    // The engine's errors (a missing file, a record not saved) reach stderr: shown as errors.
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    notice,
    clearNotice,
    setStatus(text) {
      if (started) return;
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) progress(Number(m[1]) / Number(m[2]));
    },
    started() {
      started = true;
      loading.style.display = 'none';
      if (Module.phoneStarted) Module.phoneStarted();
      backInGame(Module);
      if (installed()) keepRecord();
      fetchRest();
    },
    onAbort(what) {
      // Before the game runs, an abort is a download that did not arrive whole.
      if (!started) return downloadFailed();
      notice('Zorvane stopped: ' + what);
    },
  };
  window.Module = Module;
  // The loader throws where a file did not arrive (the data package's request failing).
  window.addEventListener('error', () => { if (!started) downloadFailed(); });
  window.addEventListener('unhandledrejection', () => { if (!started) downloadFailed(); });
  closedScreen(Module);
  phone(Module);

  // What follows the splash (the menu's and the battles' pictures and sounds) comes in a package
  // of its own, fetched once the splash shows (zorvane.data holds only what the splash draws) and
  // written into the game's files. The game asks at the splash's end (WebHost::resourcesArrived);
  // when it is still coming, the loading screen shows its share until it is in.
  const rest = {arrived: false, waits: 0, share: 0};
  Module.restArrived = () => {
    if (rest.arrived) return true;
    if (rest.waits++ === 0) {
      progress(rest.share);
      loading.style.display = 'flex';
    }
    return false;
  };
  async function fetchRest() {
    for (let attempt = 1; ; attempt++) {
      try {
        const index = await fetchOk('zorvane-rest.json').then((r) => r.json());
        const total = index.files.reduce((n, f) => Math.max(n, f.end), 0);
        const data = await fetchBytes('zorvane-rest.data', total, (share) => {
          rest.share = share;
          if (rest.waits) progress(share);
        });
        for (const f of index.files) {
          Module.FS.mkdirTree(f.filename.slice(0, f.filename.lastIndexOf('/')));
          Module.FS.writeFile(f.filename, data.subarray(f.start, f.end));
        }
        rest.arrived = true;
        loading.style.display = 'none';
        keepForOffline();
        return;
      } catch (e) {
        console.warn(`the game's files (attempt ${attempt}): ${e}`);
        if (attempt >= 3) return downloadFailed();
        await new Promise((r) => setTimeout(r, 1000 * attempt));
      }
    }
  }
  const fetchOk = (file) => fetch(file).then((r) => {
    if (!r.ok) throw new Error(`${file}: ${r.status}`);
    return r;
  });
  // The file's bytes (exactly `total` of them), its share so far told as it arrives.
  async function fetchBytes(file, total, told) {
    const reader = (await fetchOk(file)).body.getReader();
    const data = new Uint8Array(total);
    for (let at = 0; ;) {
      const {done, value} = await reader.read();
      if (done) {
        if (at !== total) throw new Error(`${file}: ${at} of ${total} bytes`);
        return data;
      }
      if (at + value.length > total) throw new Error(`${file}: more than ${total} bytes`);
      data.set(value, at);
      at += value.length;
      told(at / total);
    }
  }

  // Back (the browser's button, the phone's back gesture) acts inside the game: the page keeps one
  // history entry of its own above the one it was opened at; back takes it, the game answers as to
  // the Escape key (it closes the settings, leaves a replay or the list, pauses a battle) and the
  // entry is put back. Where the game has nothing to go back from (the main menu), back goes on
  // and leaves the page. Back and forward through the browser's cache come back to the same entry.
  function backInGame(Module) {
    const ours = () => !!(history.state && history.state.zorvane);
    const arm = () => { if (!ours()) history.pushState({zorvane: true}, ''); };
    window.addEventListener('popstate', () => {
      if (ours()) return;  // forward onto the game's entry
      if (Module._zorvane_back()) arm();
      else history.back();
    });
    arm();
    // A browser may pass over an entry made before the player touched the page: made again then.
    for (const type of ['pointerdown', 'keydown']) window.addEventListener(type, arm, {capture: true});
  }

  // The power button. An installed app's window may close; a tab cannot close itself, so the
  // page shows its closed screen, and a tap there opens the menu again.
  function closedScreen(Module) {
    const screen = document.getElementById('closed');
    Module.closed = () => {
      screen.style.display = 'flex';
      if (installed()) window.close();
    };
    const reopen = (e) => {
      e.preventDefault();
      if (screen.style.display !== 'flex') return;
      screen.style.display = 'none';
      if (Module._zorvane_reopen) Module._zorvane_reopen();
    };
    screen.addEventListener('pointerup', reopen);
    screen.addEventListener('touchend', reopen, {passive: false});
    window.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') reopen(e); });
  }

  // What a phone adds: held sideways, a notice over the game where it would be small (the battle
  // under it pauses); the screen kept awake while a battle runs; a short vibration when the game
  // asks. An installed app keeps itself upright where the browser lets it.
  function phone(Module) {
    const kPhoneWidth = 360;  // CSS px: a common phone's width upright
    const touchScreen = window.matchMedia('(pointer: coarse)').matches;
    const upright = document.getElementById('upright');
    const follow = () => {
      // Held sideways, the portrait game shows between bars at the screen's height: a tablet plays
      // so, larger than on a phone upright; a phone shows the notice.
      const w = window.innerWidth, h = window.innerHeight;
      const sideways = touchScreen && w > h && h * (h / w) < kPhoneWidth;
      upright.style.display = sideways ? 'flex' : 'none';
      // The game hears it once it runs (phoneStarted); its exports do not exist before.
      if (started) Module._zorvane_sideways(sideways ? 1 : 0);
    };
    window.addEventListener('resize', follow);
    window.addEventListener('orientationchange', follow);
    Module.phoneStarted = follow;
    follow();
    if (window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches && screen.orientation &&
        screen.orientation.lock) screen.orientation.lock('portrait').catch(() => {});

    let wanted = false, lock = null, asking = false;
    const take = () => {
      if (!navigator.wakeLock || lock || asking || !wanted || document.visibilityState !== 'visible') return;
      asking = true;
      navigator.wakeLock.request('screen').then((l) => {
        asking = false;
        lock = l;
        if (l.addEventListener) l.addEventListener('release', () => { if (lock === l) lock = null; });
        if (!wanted) release();
      }, () => { asking = false; });
    };
    const release = () => {
      const l = lock;
      lock = null;
      if (l) l.release().catch(() => {});
    };
    Module.wakeLock = (on) => { wanted = on; if (on) take(); else release(); };
    document.addEventListener('visibilitychange', () => (document.visibilityState === 'visible' ? take() : release()));
    Module.vibrate = (ms) => { if (navigator.vibrate) navigator.vibrate(ms); };
  }

  // Files: the game's own buttons keep a replay (the share sheet with the file where there is one,
  // else a download) and open one (the hidden file picker, shown from the game's tap: its user
  // activation lasts until the frame that answers it). A replay opened, picked or dropped on the
  // page, or handed to the installed app by the system, is watched over what is on screen.
  const fileInput = document.getElementById('replay-file');
  const kReplayTypes = '.zrpl,application/x-zorvane-replay';
  let recorded = null;  // {path, name} of the latest battle's replay
  // The game's own limit (none known before its runtime is up, when nothing can be watched anyway).
  const largestReplay = () => call('zorvane_largest_replay', 'number') ?? Infinity;
  Module.battleRecorded = (path, name) => {
    recorded = {path, name};
    keepRecord();
  };
  function watch(bytes) {
    if (bytes.length > largestReplay()) return notice('Not a Zorvane replay: the file is too large.');
    if (!started) return notice('Replay: the game has not started yet');
    // On the heap: an 'array' argument is copied onto the stack, which a large file overruns.
    const at = Module._malloc(Math.max(bytes.length, 1));
    if (!at) return notice('Not a Zorvane replay: the file is too large.');
    Module.HEAPU8.set(bytes, at);
    const answer = call('zorvane_watch_replay', 'string', ['number', 'number'], [at, bytes.length]);
    Module._free(at);
    if (answer) notice('Replay: ' + answer);
  }
  async function watchFile(file) {
    if (!file) return;
    if (file.size > largestReplay()) return notice('Not a Zorvane replay: the file is too large.');
    watch(new Uint8Array(await file.arrayBuffer()));
  }
  // True: the share sheet or a download has it.
  Module.keepFile = (name, type, bytes) => {
    const file = new File([bytes], name, {type});
    if (navigator.canShare && navigator.canShare({files: [file]})) {
      navigator.share({files: [file], title: 'Zorvane replay'}).catch((e) => {
        // The player closing the sheet is an answer; a sheet that failed falls back to a download.
        if (!e || e.name !== 'AbortError') download(file);
      });
      return true;
    }
    download(file);
    return true;
  };
  function download(file) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  Module.pickFile = (accept) => {
    fileInput.accept = accept || kReplayTypes;
    fileInput.click();
  };
  fileInput.addEventListener('change', () => { watchFile(fileInput.files[0]); fileInput.value = ''; });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) watchFile(e.dataTransfer.files[0]);
  });
  // The installed app opened with a replay file (the system's "open with").
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (params) => {
      if (!params.files || !params.files.length) return;
      const file = await params.files[0].getFile();
      const whenStarted = () => (started ? watchFile(file) : setTimeout(whenStarted, 200));
      whenStarted();
    });
  }

  // The record worth keeping (a stored battle, or the game installed): the browser is asked once not
  // to evict the game's storage under pressure. null: not asked yet.
  let recordKept = null, askedToKeep = false;
  function keepRecord() {
    if (askedToKeep || !navigator.storage || !navigator.storage.persist) return;
    askedToKeep = true;
    navigator.storage.persist().then((granted) => { recordKept = granted; }, () => { recordKept = false; });
  }
  window.addEventListener('appinstalled', keepRecord);

  const call = (name, ret, types, args) => (Module.ccall ? Module.ccall(name, ret, types || [], args || []) : null);
  const withPage = (json) => (json && json.endsWith('}') ? json.slice(0, -1) + ',"page":' +
    JSON.stringify({storageKept: recordKept, restArrived: rest.arrived, waitedForRest: rest.waits}) + '}' : json);
  window.zorvane = {
    // The headless driver's JSON snapshot of this moment, or null before the game runs.
    // The page adds what only it knows: whether the browser keeps the storage under pressure, whether
    // the files that follow the splash are in, and how many frames the splash waited for them.
    snapshot: () => (started ? withPage(call('zorvane_snapshot', 'string')) : null),
    // Hands the game to the autopilot (true) or takes it back (false).
    autoplay: (on) => { call('zorvane_autoplay', null, ['number'], [on ? 1 : 0]); },
    ready: () => started,
    // Test and measurement hooks: fixed frames per display frame, holding the game still, the
    // cost in ms of the display frames since the last call, the storage and audio states.
    speed: (n) => { call('zorvane_speed', null, ['number'], [n | 0]); },
    hold: (on) => { call('zorvane_hold', null, ['number'], [on ? 1 : 0]); },
    frameCosts: () => (call('zorvane_frame_costs', 'string') || '').trim().split(/\s+/).filter(Boolean).map(Number),
    storage: () => {
      const s = Module.zorvaneStorage;
      return s ? {persistent: s.persistent, busy: s.busy, syncs: s.syncs, failures: s.failures, pulls: s.pulls,
                  retries: s.retries, failing: s.failing} : null;
    },
    // A replay's bytes (an array of numbers or a Uint8Array) watched as if its file were opened.
    watchReplay: (bytes) => watch(Uint8Array.from(bytes)),
    // The result the latest replay opened on the page gave at its end; -1 before (or after BACK).
    watchedResult: () => call('zorvane_watched_result', 'number'),
    // The frame at which that replay parted from its battle; 0 when it did not.
    watchedParted: () => call('zorvane_watched_parted', 'number'),
    // Keeps the latest battle's replay as the game's own button does (through Module.keepFile).
    keepReplay: () => !!recorded && Module.keepFile(recorded.name, 'application/x-zorvane-replay', Module.FS.readFile(recorded.path)),
    // The latest battle's replay as base64, or null.
    lastReplay: () => {
      if (!recorded || !Module.FS) return null;
      let text = '';
      for (const b of Module.FS.readFile(recorded.path)) text += String.fromCharCode(b);
      return btoa(text);
    },
    audioState: () => (Module.zorvaneAudio && Module.zorvaneAudio.ctx ? Module.zorvaneAudio.ctx.state : 'none'),
  };

  const script = document.createElement('script');
  script.src = 'zorvane.js';
  script.onerror = downloadFailed;
  document.body.appendChild(script);

  // Registered once every file of the game has arrived and is in the browser's cache for the worker
  // to keep (see sw.js); not while the page is still downloading them.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch((e) => console.warn('offline play unavailable: ' + e));
  }
})();
