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

// Serves the build, opens the page in `context` and waits until the worker is active; returns the
// bytes sent (headers included), the milliseconds from navigation to the game's first frame (the
// splash) and to the menu, and the page's state on the first frame seen of each. `throttle` is a
// link for Network.emulateNetworkConditions, with `cpu`, a slowdown of the processor.
export async function firstVisit(context, openGame, throttle = null, build) {
  const server = await serve(build || (await import('./lib.mjs')).BUILD, 0, '127.0.0.1');
  // Every response's body as written, and its status line and headers.
  let sent = 0;
  server.on('request', (req, res) => {
    const count = (chunk) => { if (chunk && typeof chunk !== 'function') sent += Buffer.byteLength(chunk); };
    const write = res.write, end = res.end;
    res.write = function (chunk, ...rest) { count(chunk); return write.call(this, chunk, ...rest); };
    res.end = function (chunk, ...rest) { count(chunk); return end.call(this, chunk, ...rest); };
    res.on('finish', () => { if (res._header) sent += Buffer.byteLength(res._header); });
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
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
    const {page, errors} = await openGame(context, url);
    const ready = Date.now() - started;
    const splash = await page.evaluate(() => JSON.parse(window.zorvane.snapshot()));
    let menu = null;
    for (const end = Date.now() + 120000; !menu;) {
      const s = await page.evaluate(() => JSON.parse(window.zorvane.snapshot()));
      if (s.scene === 'WelcomeLayer') menu = s;
      else if (Date.now() > end) throw new Error('the menu never came');
      else await page.waitForTimeout(100);
    }
    const menuAfter = Date.now() - started;
    // (waitForFunction would take the predicate's promise for a true value.)
    const end = Date.now() + 120000;
    while (!(await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }))) {
      if (Date.now() > end) throw new Error('the service worker never became active');
      await page.waitForTimeout(200);
    }
    return {sent, ready, menuAfter, splash, menu, errors};
  } finally {
    server.closeAllConnections?.();
    server.close();
  }
}

// A slow mobile link: 1.6 Mbit/s down, 0.75 up, 150 ms latency, on a processor 4 times slower.
export const SLOW_LINK = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8, cpu: 4};

// The figures on that link.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const {BUILD, launchPhone, openGame} = await import('./lib.mjs');
  const b = await launchPhone();
  try {
    const {sent, ready, menuAfter, menu} = await firstVisit(b.context, openGame, SLOW_LINK);
    const copy = await shippedBytes(BUILD);
    console.log(`one compressed copy of the build: ${copy} bytes`);
    console.log(`first visit sent: ${sent} bytes; the game's first frame (the splash) after ${(ready / 1000).toFixed(1)} s, ` +
                `the menu after ${(menuAfter / 1000).toFixed(1)} s (the splash waited ${menu.page.waitedForRest} frames for the rest)`);
  } finally {
    await b.close();
  }
}
