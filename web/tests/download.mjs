// What a first visit costs: the bytes the server sends until the service worker holds the game,
// and one compressed copy of the files the page ships (the worker's list). Shared by the browser
// test and the figures of `node tests/download.mjs` (bench/RESULTS-web.md).
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve, shippedPaths, sentCopy} from '../serve.mjs';

// The page's files, as the server and the worker know them (shipped.js), by their names in the build.
export function shippedFiles(build) {
  return [...shippedPaths(build).values()].map((f) => path.relative(build, f));
}

// As the server sends them to a browser that takes brotli and gzip.
export async function shippedBytes(build) {
  let n = 0;
  for (const f of shippedFiles(build)) n += (await sentCopy(path.join(build, f), 'gzip, deflate, br')).length;
  return n;
}

// Serves the build for one visit and counts the bytes it sends (bodies as written, status lines and
// headers). With `holdRest` it answers no request for the second package ("zorvane-rest.data")
// until `release()`; `held()` is how many such requests wait.
export async function visitServer(build, {holdRest = false} = {}) {
  const server = await serve(build || (await import('./lib.mjs')).BUILD, 0, '127.0.0.1');
  let sent = 0, released = !holdRest;
  const waiting = [];
  server.on('request', (req, res) => {
    const count = (chunk) => { if (chunk && typeof chunk !== 'function') sent += Buffer.byteLength(chunk); };
    const write = res.write, end = res.end;
    res.write = function (chunk, ...rest) { count(chunk); return write.call(this, chunk, ...rest); };
    res.end = function (chunk, ...rest) { count(chunk); return end.call(this, chunk, ...rest); };
    res.on('finish', () => { if (res._header) sent += Buffer.byteLength(res._header); });
  });
  // The server's own handler answers after ours: a held request reaches it only when released.
  const [answer] = server.listeners('request');
  server.removeListener('request', answer);
  server.on('request', (req, res) => {
    if (!released && new URL(req.url, 'http://x').pathname === '/zorvane-rest.data') waiting.push([req, res]);
    else answer.call(server, req, res);
  });
  return {
    server, url: `http://127.0.0.1:${server.address().port}/`, sent: () => sent, held: () => waiting.length,
    release: () => { released = true; for (const [req, res] of waiting.splice(0)) answer.call(server, req, res); },
    close: () => { server.closeAllConnections?.(); server.close(); },
  };
}

// Opens the page (already open in `context` or a new one) and waits, at most `waitMs`, until the
// game runs; returns the page, its errors and the game's first snapshot (null if it never ran).
export async function openUntilRunning(context, url, waitMs = 120000) {
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  for (const end = Date.now() + waitMs; ;) {
    const s = await page.evaluate(() => (window.zorvane && window.zorvane.ready() ? window.zorvane.snapshot() : null));
    if (s) return {page, errors, first: JSON.parse(s)};
    if (Date.now() > end) return {page, errors, first: null};
    await page.waitForTimeout(50);
  }
}

export async function workerActive(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  });
}

// One first visit: serves the build, opens the page in `context`, and returns the bytes sent (headers
// included) once the service worker is active (with `worker`; it is registered once the rest is
// in), the milliseconds from navigation to the game's first frame (the splash) and to the menu, and
// the page's state on the first frame seen of each (`splash` is null when the game never ran).
// `throttle` is a link for Network.emulateNetworkConditions, with `cpu`, a slowdown of the processor.
export async function firstVisit(context, {throttle = null, build, worker = true} = {}) {
  const visit = await visitServer(build);
  try {
    let started = 0;
    if (throttle) {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      const {cpu, ...link} = throttle;
      await cdp.send('Network.emulateNetworkConditions', link);
      if (cpu) await cdp.send('Emulation.setCPUThrottlingRate', {rate: cpu});
      started = Date.now();
    }
    const {page, errors, first: splash} = await openUntilRunning(context, visit.url);
    const ready = Date.now() - started;
    if (!splash) return {splash, errors};
    let menu = null;
    for (const end = Date.now() + 120000; !menu;) {
      const s = await page.evaluate(() => JSON.parse(window.zorvane.snapshot()));
      if (s.scene === 'WelcomeLayer') menu = s;
      else if (Date.now() > end) throw new Error('the menu never came');
      else await page.waitForTimeout(100);
    }
    const menuAfter = Date.now() - started;
    for (const end = Date.now() + 120000; worker && !(await workerActive(page));) {
      if (Date.now() > end) throw new Error('the service worker never became active');
      await page.waitForTimeout(200);
    }
    return {sent: visit.sent(), ready, menuAfter, splash, menu, errors};
  } finally {
    visit.close();
  }
}

// A slow mobile link: 1.6 Mbit/s down, 0.75 up, 150 ms latency, on a processor 4 times slower.
export const SLOW_LINK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8, cpu: 4};

// The figures on that link.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const {BUILD, launchPhone} = await import('./lib.mjs');
  const b = await launchPhone();
  try {
    const {sent, ready, menuAfter, menu} = await firstVisit(b.context, {throttle: SLOW_LINK});
    const copy = await shippedBytes(BUILD);
    console.log(`one compressed copy of the build: ${copy} bytes`);
    console.log(`first visit sent: ${sent} bytes; the game's first frame (the splash) after ${(ready / 1000).toFixed(1)} s, ` +
                `the menu after ${(menuAfter / 1000).toFixed(1)} s (the splash waited ${menu.page.waitedForRest} frames for the rest)`);
  } finally {
    await b.close();
  }
}
