// What the browser tests share: the build served on 127.0.0.1, Debian's chromium through
// playwright-core with phone emulation, touches through the DevTools protocol (real touch events,
// each finger its own id), and reading the game's state through window.zorvane.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {serve} from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const BUILD = process.env.ZORVANE_WEB_BUILD || path.resolve(here, '../../build-web');
export const BINARY = process.env.ZORVANE_BINARY || path.resolve(here, '../../build/zorvane');
export const PHONES = [{width: 360, height: 640}, {width: 390, height: 844}];
const DPR = 2;
export const LAUNCH = {
  executablePath: process.env.ZORVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // WebGL runs on SwiftShader in a headless browser.
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-sandbox', '--mute-audio'],
};

export async function startServer() {
  if (!fs.existsSync(path.join(BUILD, 'zorvane.wasm'))) throw new Error(`no browser build in ${BUILD}: run make web`);
  const server = await serve(BUILD, 0, '127.0.0.1');
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

function phoneOptions(phone, dpr = DPR) {
  return {viewport: phone, isMobile: true, hasTouch: true, deviceScaleFactor: dpr};
}

// `init` runs in the page before its own scripts (to take a browser feature away); `dpr` is the
// phone's device pixel ratio; `launch` adds to the browser's options.
export async function launchPhone(phone = PHONES[0], init = null, dpr = DPR, launch = {}) {
  const browser = await chromium.launch({...LAUNCH, ...launch});
  const context = await browser.newContext(phoneOptions(phone, dpr));
  if (init) await context.addInitScript(init);
  return {browser, context, close: () => browser.close()};
}

// A desktop browser: a landscape window, a mouse and a keyboard, no touch.
export async function launchDesktop(viewport = {width: 1280, height: 720}) {
  const browser = await chromium.launch(LAUNCH);
  const context = await browser.newContext({viewport, deviceScaleFactor: 1});
  return {browser, context, close: () => browser.close()};
}

// A browser with a profile on disk, closed and opened again by the tests of persistence.
export async function launchProfile(dir, phone = PHONES[0]) {
  const context = await chromium.launchPersistentContext(dir, {...LAUNCH, ...phoneOptions(phone)});
  return {context, close: () => context.close()};
}

export function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `zorvane-${name}-`));
}

// Opens the page and records every console error and uncaught exception. (Not the 404 of a
// /favicon.ico: the game's page names its icon, and the browser asks for that file only on a page
// without one, such as a test's page before the game, at a moment of its own choosing.)
export async function openGame(context, url) {
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && !/\/favicon\.ico$/.test(m.location().url)) errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
  const cdp = await context.newCDPSession(page);
  return {page, errors, cdp};
}

export const snapshot = async (page) => JSON.parse(await page.evaluate(() => window.zorvane.snapshot()));

// Waits (polling the snapshot) until `test(snapshot)` holds; fails with the last snapshot.
export async function waitFor(page, what, test, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  for (;;) {
    last = await snapshot(page);
    if (test(last)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last).slice(0, 600)}`);
    await page.waitForTimeout(50);
  }
}

// The splash lasts 10.5 s of game time: the tests pass it at 10 fixed frames per display frame.
export async function toMenu(page) {
  await page.evaluate(() => window.zorvane.speed(10));
  const s = await waitFor(page, 'the main menu', (s) => s.scene === 'WelcomeLayer' && s.buttons.length > 0);
  await page.evaluate(() => window.zorvane.speed(1));
  return s;
}

// Design point (y up) to CSS pixels of the page, through the same letterbox the game uses, on the
// canvas where it lies (inside the page's safe area).
export async function toCss(page, s, point) {
  const {dpr, box} = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {dpr: window.devicePixelRatio, box: {x: r.left, y: r.top, w: r.width, h: r.height}};
  });
  const out = {w: Math.round(box.w * dpr), h: Math.round(box.h * dpr)};
  const scale = Math.min(out.w / s.design.w, out.h / s.design.h);
  const left = Math.floor((out.w - s.design.w * scale) / 2), top = Math.floor((out.h - s.design.h * scale) / 2);
  return {x: box.x + (left + point[0] * scale) / dpr, y: box.y + (top + (s.design.h - point[1]) * scale) / dpr};
}

// One touch event; `points` are all the fingers down after it (each {x, y, id}).
export async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p) => ({x: p.x, y: p.y, id: p.id || 1}))});
}

export async function tapAt(page, cdp, s, point) {
  const p = await toCss(page, s, point);
  await touch(cdp, 'touchStart', [p]);
  await page.waitForTimeout(60);
  await touch(cdp, 'touchEnd', []);
  await page.waitForTimeout(60);
}

export async function tapButton(page, cdp, image) {
  const s = await waitFor(page, `the button ${image}`, (s) => s.buttons.some((b) => b.image === image));
  const b = s.buttons.find((b) => b.image === image);
  await tapAt(page, cdp, s, [b.x, b.y]);
}

// A finger put down at `from` and moved to `to` in steps, one display frame apart.
export async function drag(page, cdp, s, from, to, steps = 12) {
  const a = await toCss(page, s, from), b = await toCss(page, s, to);
  await touch(cdp, 'touchStart', [a]);
  await page.waitForTimeout(50);
  for (let i = 1; i <= steps; i++) {
    const f = i / steps;
    await touch(cdp, 'touchMove', [{x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f}]);
    await page.waitForTimeout(20);
  }
  await touch(cdp, 'touchEnd', []);
  await page.waitForTimeout(50);
}

// Waits until the writable directory is saved to IndexedDB (a sync has run, none is running).
export async function storageSaved(page) {
  await page.waitForFunction(() => {
    const s = window.zorvane.storage();
    return s && s.persistent && !s.busy && s.syncs > 0;
  }, null, {timeout: 10000});
}

// Plays a classic battle to its results panel: the autopilot plays until the score reaches
// `minScore` (or the battle is over), then lets go, and the unsteered plane meets an enemy soon
// enough.
export async function battleToResults(page, minScore = 10) {
  await page.evaluate(() => { window.zorvane.autoplay(true); window.zorvane.speed(8); });
  await waitFor(page, `a battle with a score of ${minScore}`, (s) => s.scene === 'MainScene' && s.battle &&
                (s.battle.score >= minScore || s.results), 90000);
  await page.evaluate(() => window.zorvane.autoplay(false));
  const s = await waitFor(page, 'the results panel', (s) => s.overlays.includes('GameoverLayer') && s.results, 90000);
  await page.evaluate(() => window.zorvane.speed(1));
  return s;
}
