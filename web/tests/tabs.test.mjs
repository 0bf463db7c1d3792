// Several tabs of the game on one profile, and storage that fails midway. Each tab writes back only
// what it changed, merged with what the others stored (the higher best of each mode), one at a time;
// the others take up new bests without a reload; a failed save is retried and, while it fails, the
// page says so.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {startServer, launchProfile, snapshot, waitFor, toMenu, storageSaved, battleToResults,
        tempDir} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// A new tab of the context, at the main menu.
async function openTab(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
  await toMenu(page);
  return {page, errors};
}

const storage = (page) => page.evaluate(() => window.zorvane.storage());

// The best a fresh tab reads, after the browser is closed and opened again on the same profile.
async function bestAfterRestart(profile) {
  const b = await launchProfile(profile);
  try {
    for (const p of b.context.pages()) await p.close();
    const {page} = await openTab(b.context);
    return (await snapshot(page)).gameData.bestScore;
  } finally {
    await b.close();
  }
}

async function withProfile(body) {
  const profile = tempDir('tabs');
  try {
    await body(profile);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

test('an idle tab, hidden and then closed, keeps the best another tab stored and shows it', {timeout: 300000}, () =>
  withProfile(async (profile) => {
    let best;
    const b = await launchProfile(profile);
    try {
      const a = await openTab(b.context);
      const idle = await openTab(b.context);
      const results = await battleToResults(a.page, 10);
      best = results.results.value;
      assert.ok(best > 0);
      await storageSaved(a.page);
      // The idle tab takes up the new best without a reload.
      await waitFor(idle.page, 'the idle tab to show the new best', (s) => s.gameData.bestScore === best, 10000);

      const before = (await storage(idle.page)).syncs;
      await idle.page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
        Object.defineProperty(document, 'hidden', {value: true, configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await idle.page.waitForFunction((n) => { const s = window.zorvane.storage(); return s.syncs > n && !s.busy; },
                                      before, {timeout: 10000});
      await idle.page.close({runBeforeUnload: true});

      await a.page.reload();
      await a.page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      assert.equal((await toMenu(a.page)).gameData.bestScore, best, 'after the idle tab was hidden and closed');
      assert.deepEqual(a.errors, []);
    } finally {
      await b.close();
    }
    assert.equal(await bestAfterRestart(profile), best, 'after a browser restart');
  }));

test('two tabs that play, in turn and at once, keep the higher best', {timeout: 420000}, () =>
  withProfile(async (profile) => {
    const results = [];
    const b = await launchProfile(profile);
    try {
      const one = await openTab(b.context);
      const two = await openTab(b.context);
      // In turn: the second tab's lower result comes after the first's higher one.
      results.push((await battleToResults(one.page, 16)).results.value);
      await storageSaved(one.page);
      results.push((await battleToResults(two.page, 4)).results.value);
      await storageSaved(two.page);
      for (const t of [one, two]) {
        await t.page.evaluate(() => window.zorvane.speed(10));
        await waitFor(t.page, 'the menu', (s) => s.scene === 'WelcomeLayer' || s.results);
      }
      const inTurn = Math.max(...results);
      for (const t of [one, two])
        await waitFor(t.page, 'both tabs to show the higher best', (s) => s.gameData.bestScore === inTurn, 10000);

      // At once: both battles run together and end close to each other.
      for (const t of [one, two]) {
        await t.page.reload();
        await t.page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
        await toMenu(t.page);
      }
      const both = await Promise.all([battleToResults(one.page, 4), battleToResults(two.page, 12)]);
      results.push(...both.map((s) => s.results.value));
      await Promise.all([storageSaved(one.page), storageSaved(two.page)]);
      await one.page.waitForFunction(() => !window.zorvane.storage().busy, null, {timeout: 10000});
      await two.page.waitForFunction(() => !window.zorvane.storage().busy, null, {timeout: 10000});

      await one.page.reload();
      await one.page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      assert.equal((await toMenu(one.page)).gameData.bestScore, Math.max(...results), `results ${results}`);
    } finally {
      await b.close();
    }
    assert.equal(await bestAfterRestart(profile), Math.max(...results), `after a restart; results ${results}`);
  }));

// Writes to IndexedDB refused while window.refuseStorage is set.
const REFUSING = () => {
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (names, mode) {
    if (window.refuseStorage && mode === 'readwrite') throw new DOMException('refused for the test', 'QuotaExceededError');
    return transaction.apply(this, arguments);
  };
};

test('storage that refuses midway: the notice shows, and a retry that works keeps the best', {timeout: 300000}, () =>
  withProfile(async (profile) => {
    let best;
    const b = await launchProfile(profile);
    try {
      await b.context.addInitScript(REFUSING);
      const {page} = await openTab(b.context);
      await page.evaluate(() => { window.refuseStorage = true; });
      best = (await battleToResults(page, 10)).results.value;
      const notice = page.locator('#notice');
      await notice.waitFor({state: 'visible', timeout: 20000});
      assert.match(await notice.textContent(), /not being saved/);
      assert.ok((await storage(page)).failures >= 3, 'tried more than once');

      await page.evaluate(() => { window.refuseStorage = false; });
      await page.waitForFunction(() => window.zorvane.storage().failing === 0, null, {timeout: 20000});
      await notice.waitFor({state: 'hidden', timeout: 5000});
      await page.reload();
      await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      assert.equal((await toMenu(page)).gameData.bestScore, best, 'the best saved by the retry');
    } finally {
      await b.close();
    }
    assert.equal(await bestAfterRestart(profile), best, 'after a browser restart');
  }));
