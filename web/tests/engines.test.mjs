// The core flows in each engine a phone runs: chromium (playwright-core), Firefox ESR (puppeteer-core
// over WebDriver BiDi) and WebKitGTK (selenium-webdriver and WebKitWebDriver). In each: the page
// loads, the splash gives way to the menu, a battle started from the menu by a tap is steered by a
// drag (touches where the engine's driver sends them, the mouse otherwise) and played to its
// results, the result is stored and a reload keeps the best, the battle's replay is kept and opened,
// and the game starts again with its server gone (from the service worker's cache).
// Firefox and WebKitGTK need a display for WebGL: a virtual X server of their own.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import {chromium} from 'playwright-core';
import puppeteer from 'puppeteer-core';
import {Builder} from 'selenium-webdriver';
import input from 'selenium-webdriver/lib/input.js';
import {BUILD, LAUNCH, PHONES, snapshot, waitFor, toMenu, toCss, touch, battleToResults} from './lib.mjs';
import {serve} from '../serve.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const PHONE = PHONES[0];
const MINIBROWSER = process.env.ZORVANE_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A virtual X server on the first free display (Xvfb picks it and writes its number on fd 3).
function startXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                  {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  return new Promise((resolve, reject) => {
    let text = '';
    x.on('error', reject);
    x.on('exit', (code) => reject(new Error(`Xvfb exited (${code}) before it ran`)));
    x.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve({display: ':' + text.trim(), stop: () => x.kill()});
    });
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const {port} = s.address(); s.close(() => resolve(port)); });
    s.on('error', reject);
  });
}

// Each engine's browser behind one small interface: `page` has the evaluate(fn, arg) and
// waitForTimeout(ms) that lib.mjs's helpers use; down/move/up are one finger (or the mouse where
// the driver sends no touches) at CSS pixels of the page; errors() lists the console's errors.
const ENGINES = {
  async chromium() {
    const browser = await chromium.launch(LAUNCH);
    const context = await browser.newContext({viewport: PHONE, isMobile: true, hasTouch: true, deviceScaleFactor: 2});
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    const cdp = await context.newCDPSession(page);
    return {
      page, touches: true,
      goto: (url) => page.goto(url),
      reload: () => page.reload(),
      down: (p) => touch(cdp, 'touchStart', [p]),
      move: (p) => touch(cdp, 'touchMove', [p]),
      up: () => touch(cdp, 'touchEnd', []),
      errors: () => errors,
      close: () => browser.close(),
    };
  },

  async firefox(display) {
    const browser = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', headless: false,
      executablePath: process.env.ZORVANE_FIREFOX || '/usr/bin/firefox-esr',
      env: {...process.env, DISPLAY: display},
      // Touch events are off on a desktop without a touch screen; a phone's Firefox has them.
      extraPrefsFirefox: {'dom.w3c_touch_events.enabled': 1, 'media.autoplay.default': 0},
    });
    const tab = await browser.newPage();
    await tab.setViewport({...PHONE, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    const errors = [];
    tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    tab.on('pageerror', (e) => errors.push(String(e)));
    return {
      page: {evaluate: (fn, arg) => tab.evaluate(fn, arg), waitForTimeout: sleep}, touches: true,
      goto: (url) => tab.goto(url),
      reload: () => tab.reload(),
      down: (p) => tab.touchscreen.touchStart(p.x, p.y),
      move: (p) => tab.touchscreen.touchMove(p.x, p.y),
      up: () => tab.touchscreen.touchEnd(),
      errors: () => errors,
      close: () => browser.close(),
    };
  },

  // WebKitGTK's driver sends a touch pointer's actions as mouse events (it has no touch screen):
  // the mouse steers there. Its driver reports no console, so the page's own errors are
  // collected in the page from its start on (console.error and uncaught exceptions).
  async webkit(display) {
    const port = await freePort();
    const wd = spawn(process.env.ZORVANE_WEBKITDRIVER || 'WebKitWebDriver', [`--port=${port}`],
                     {env: {...process.env, DISPLAY: display}, stdio: 'ignore'});
    const gone = new Promise((resolve) => wd.on('exit', resolve));
    let driver;
    try {
      for (let i = 0; ; i++) {
        try {
          driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
          }).build();
          break;
        } catch (e) {
          if (i === 50 || wd.exitCode !== null) throw e;
          await sleep(100);
        }
      }
      await driver.manage().window().setRect({width: PHONE.width, height: PHONE.height});
    } catch (e) {
      wd.kill();
      throw e;
    }
    const collect = () => driver.executeScript(() => {
      if (window.pageErrors) return;
      window.pageErrors = [];
      const original = console.error.bind(console);
      console.error = (...args) => { window.pageErrors.push(args.join(' ')); original(...args); };
      window.addEventListener('error', (e) => window.pageErrors.push(String(e.message)));
    });
    const errors = [];
    const keep = async () => { errors.push(...(await driver.executeScript(() => window.pageErrors || []))); };
    const mouse = (...steps) => steps.reduce((a, step) => step(a), driver.actions()).perform();
    const to = (p) => (a) => a.move({x: Math.round(p.x), y: Math.round(p.y), origin: input.Origin.VIEWPORT});
    return {
      page: {evaluate: (fn, arg) => driver.executeScript(fn, arg), waitForTimeout: sleep}, touches: false,
      goto: async (url) => { await driver.get(url); await collect(); },
      reload: async () => { await keep(); await driver.navigate().refresh(); await collect(); },
      down: (p) => mouse(to(p), (a) => a.press()),
      move: (p) => mouse(to(p)),
      up: () => mouse((a) => a.release()),
      errors: async () => { await keep(); return errors; },
      close: async () => {
        try { await driver.quit(); } finally { wd.kill(); await gone; }
      },
    };
  },
};

async function ready(b) {
  for (const end = Date.now() + 30000; !(await b.page.evaluate(() => !!(window.zorvane && window.zorvane.ready())));) {
    if (Date.now() > end) throw new Error('the game did not start');
    await sleep(100);
  }
}

async function until(b, what, condition, timeoutMs = 30000) {
  for (const end = Date.now() + timeoutMs; !(await b.page.evaluate(condition));) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function tapButton(b, image) {
  const s = await waitFor(b.page, `the button ${image}`, (s) => s.buttons.some((x) => x.image === image));
  const button = s.buttons.find((x) => x.image === image);
  await b.down(await toCss(b.page, s, [button.x, button.y]));
  await sleep(60);
  await b.up();
  await sleep(60);
}

async function drag(b, s, from, to, steps = 12) {
  const p = await toCss(b.page, s, from), q = await toCss(b.page, s, to);
  await b.down(p);
  await sleep(50);
  for (let i = 1; i <= steps; i++) {
    await b.move({x: p.x + (q.x - p.x) * i / steps, y: p.y + (q.y - p.y) * i / steps});
    await sleep(20);
  }
  await b.up();
  await sleep(50);
}

// The store is written to IndexedDB after a commit: a save has run and none is running.
const saved = () => { const s = window.zorvane.storage(); return !!(s && s.persistent && !s.busy && s.syncs > 0); };

async function coreFlows(b, url, server) {
  await b.goto(url + '?seed=5');
  await ready(b);
  assert.equal((await snapshot(b.page)).scene, 'logo', 'the splash comes first');
  const menu = await toMenu(b.page);
  assert.equal(menu.gameData.bestScore, 0, 'a first visit has no best');

  // What the finger or mouse sends reaches the game as such.
  await b.page.evaluate(() => {
    window.inputs = {touchstart: 0, mousedown: 0};
    for (const type of Object.keys(window.inputs)) window.addEventListener(type, () => window.inputs[type]++, true);
  });
  await tapButton(b, 'fight1.png');
  const battle = await waitFor(b.page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle && s.battle.plane, 20000);
  await b.page.evaluate(() => window.zorvane.speed(4));
  await waitFor(b.page, 'the plane\'s entry', (s) => s.time > battle.time + 2);
  await b.page.evaluate(() => window.zorvane.speed(1));
  const s = await snapshot(b.page);
  const from = s.battle.plane;
  await drag(b, s, [from.x, from.y], [from.x + 120, from.y + 80]);
  const moved = (await snapshot(b.page)).battle.plane;
  assert.ok(Math.abs(moved.x - (from.x + 120)) < 25 && Math.abs(moved.y - (from.y + 80)) < 25,
            `the plane follows the drag: from ${from.x},${from.y} to ${moved.x},${moved.y}`);
  const inputs = await b.page.evaluate(() => window.inputs);
  if (b.touches) assert.ok(inputs.touchstart >= 2, `steered by touch (${JSON.stringify(inputs)})`);

  const results = await battleToResults(b.page, 6);
  const best = results.results.value;
  assert.ok(best > 0, `the battle scored (${best})`);
  assert.equal(results.gameData.bestScore, best, 'the result is the best');
  const replay = await b.page.evaluate(() => window.zorvane.lastReplay());
  assert.ok(replay, 'the battle\'s replay is kept');
  await until(b, 'the record saved', saved, 10000);

  await b.reload();
  await ready(b);
  const again = await toMenu(b.page);
  assert.equal(again.gameData.bestScore, best, 'a reload keeps the best');
  // The replay kept in the best battles, and the file of it, both open.
  await tapButton(b, 'btnbest1.png');
  await waitFor(b.page, 'the best battles', (s) => s.scene === 'BattleHistoryLayer' &&
                s.buttons.some((x) => x.image === 'historyrow1.png'));
  await tapButton(b, 'historyrow1.png');
  await waitFor(b.page, 'the best battle watched', (s) => s.overlays.includes('WatchLayer'));
  await tapButton(b, 'btnreturn1.png');
  await waitFor(b.page, 'the list again', (s) => s.scene === 'BattleHistoryLayer' && !s.overlays.includes('WatchLayer'));
  await b.page.evaluate((text) => window.zorvane.watchReplay(Uint8Array.from(atob(text), (c) => c.charCodeAt(0))), replay);
  await waitFor(b.page, 'the replay file watched', (s) => s.overlays.includes('WatchLayer'));
  await b.page.evaluate(() => window.zorvane.speed(16));
  await waitFor(b.page, 'the replay to end', (s) => !s.overlays.includes('WatchLayer'), 120000);
  await b.page.evaluate(() => window.zorvane.speed(1));
  assert.equal(await b.page.evaluate(() => window.zorvane.watchedResult()), best, 'the replay gives the battle\'s result');

  // With the server gone, the game starts from the service worker's cache.
  await until(b, 'the service worker', async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  });
  await new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); });
  await b.reload();
  await ready(b);
  const offline = await toMenu(b.page);
  assert.equal(offline.gameData.bestScore, best, 'offline: the menu, with the best');

  assert.deepEqual(await b.errors(), [], 'no console errors');
  assert.equal(await b.page.evaluate(() => document.getElementById('notice').textContent), '', 'no notice');
}

let xvfb;
before(async () => {
  if (!fs.existsSync(`${BUILD}/zorvane.wasm`)) throw new Error(`no browser build in ${BUILD}: run make web`);
  xvfb = await startXvfb();
});
after(() => xvfb && xvfb.stop());

for (const [name, launch] of Object.entries(ENGINES)) {
  test(`${name}: load, menu, a steered battle, the best kept, a replay opened, offline start`, {timeout: 300000}, async () => {
    const server = await serve(BUILD, 0, '127.0.0.1');
    const b = await launch(xvfb.display);
    try {
      await coreFlows(b, `http://127.0.0.1:${server.address().port}/`, server);
    } finally {
      await b.close();
      server.close();
    }
  });
}
