// The page around the game: loading indicator, the one-line notice, the service worker,
// and window.zorvane, through which tests read the game's state and hand it to the autopilot.
'use strict';
(function () {
  const loading = document.getElementById('loading');
  const noticeLine = document.getElementById('notice');
  const canvas = document.getElementById('canvas');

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
    loading.textContent = '';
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
      loading.textContent = m ? `Loading Zorvane… ${Math.floor(100 * Number(m[1]) / Number(m[2]))}%` : 'Loading Zorvane…';
    },
    started() {
      started = true;
      loading.style.display = 'none';
    },
    onAbort(what) {
      loading.style.display = 'none';
      notice('Zorvane stopped: ' + what);
    },
  };
  window.Module = Module;

  const call = (name, ret, types, args) => (Module.ccall ? Module.ccall(name, ret, types || [], args || []) : null);
  window.zorvane = {
    // The headless driver's JSON snapshot of this moment, or null before the game runs.
    snapshot: () => (started ? call('zorvane_snapshot', 'string') : null),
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
    audioState: () => (Module.zorvaneAudio && Module.zorvaneAudio.ctx ? Module.zorvaneAudio.ctx.state : 'none'),
  };

  const script = document.createElement('script');
  script.src = 'zorvane.js';
  script.onerror = () => { loading.style.display = 'none'; notice('Zorvane could not be downloaded.'); };
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch((e) => console.warn('offline play unavailable: ' + e));
    });
  }
})();
