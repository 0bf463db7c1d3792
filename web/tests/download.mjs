// What a first visit costs: the bytes the server sends until the service worker holds the game,
// and one compressed copy of the files the page ships (the worker's list). Shared by the browser
// test and the figures of `node tests/download.mjs` (bench/RESULTS-web.md).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {serve, shippedPaths} from '../serve.mjs';

// The page's files, as the server and the worker know them (shipped.js), by their names in the build.
export function shippedFiles(build) {
  return [...shippedPaths(build).values()].map((f) => path.relative(build, f));
}

// Gzip level 9, as the server sends them.
export function shippedBytes(build) {
  return shippedFiles(build).reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(path.join(build, f)), {level: 9}).length, 0);
}

// Serves the build, opens the page in `context` and waits until the worker is active; returns the
// bytes sent (headers included) and the milliseconds from navigation to the game's first frame.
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
      await cdp.send('Network.emulateNetworkConditions', throttle);
      started = Date.now();
    }
    const {page, errors} = await openGame(context, url);
    const ready = Date.now() - started;
    // (waitForFunction would take the predicate's promise for a true value.)
    const end = Date.now() + 120000;
    while (!(await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }))) {
      if (Date.now() > end) throw new Error('the service worker never became active');
      await page.waitForTimeout(200);
    }
    return {sent, ready, errors};
  } finally {
    server.closeAllConnections?.();
    server.close();
  }
}

// The figures: at 1.6 Mbit/s down, 0.75 up and 150 ms latency (a slow mobile link).
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const {BUILD, launchPhone, openGame} = await import('./lib.mjs');
  const b = await launchPhone();
  try {
    const {sent, ready} = await firstVisit(b.context, openGame, {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8});
    const copy = shippedBytes(BUILD);
    console.log(`one compressed copy of the build: ${copy} bytes`);
    console.log(`first visit sent: ${sent} bytes; the game's first frame after ${(ready / 1000).toFixed(1)} s`);
  } finally {
    await b.close();
  }
}
