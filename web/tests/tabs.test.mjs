// Several tabs of the game on one profile, and storage that fails midway. Each tab writes back only
// what it changed, merged with what the others stored (the higher best of each mode), one at a time;
// the others take up new bests without a reload; a failed save is retried and, while it fails, the
// page says so.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {startServer, launchProfile, snapshot, waitFor, toMenu, storageSaved, battleToResults, tapAt, tapButton,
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

// Checks that are all made, then reported together: what failed, in the order it happened.
function checks() {
  const failed = [];
  return {
    async wait(what, promise) {
      try { await promise; } catch (e) { failed.push(`${what}: ${String(e.message || e).slice(0, 160)}`); }
    },
    equal(actual, expected, what) { if (actual !== expected) failed.push(`${what}: ${actual}, not ${expected}`); },
    done() { assert.deepEqual(failed, []); },
  };
}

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

// Switches the music off on the settings panel of the tab at the menu, and closes the panel.
async function switchMusicOff(context, page) {
  await page.bringToFront();
  const cdp = await context.newCDPSession(page);
  await tapButton(page, cdp, 'set1.png');
  await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer'));
  await page.waitForTimeout(500);
  const panel = await snapshot(page);
  const musicOff = panel.buttons.filter((x) => x.image === 'fr_set.png')[1];
  await tapAt(page, cdp, panel, [musicOff.x, musicOff.y]);
  await tapAt(page, cdp, panel, [270, 60]);
  await waitFor(page, 'the panel to close', (s) => !s.overlays.includes('setLayer'));
}

// The rows BEST BATTLES lists for the classic battle, from the menu of a freshly loaded tab.
async function classicBattlesListed(context, page) {
  await page.reload();
  await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
  await toMenu(page);
  await page.bringToFront();
  await tapButton(page, await context.newCDPSession(page), 'btnbest1.png');
  await page.waitForTimeout(1500);
  const s = await waitFor(page, 'the best battles', (s) => s.scene === 'BattleHistoryLayer');
  return s.buttons.filter((b) => b.image === 'historyrow1.png').length;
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
    const check = checks();
    const b = await launchProfile(profile);
    try {
      const a = await openTab(b.context);
      const idle = await openTab(b.context);
      // The music switched off in one tab goes off in the other (taps go to the tab in front).
      await switchMusicOff(b.context, a.page);
      await check.wait('the idle tab takes up the music switch',
                       waitFor(idle.page, 'the music off', (s) => !s.gameData.bgMusicOn && !s.audio.music.playing, 10000));
      const results = await battleToResults(a.page, 10);
      best = results.results.value;
      assert.ok(best > 0);
      await storageSaved(a.page);
      // The idle tab takes up the new best without a reload.
      await check.wait('the idle tab shows the new best',
                       waitFor(idle.page, 'the new best', (s) => s.gameData.bestScore === best, 10000));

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
      check.equal((await toMenu(a.page)).gameData.bestScore, best, 'after the idle tab was hidden and closed');
      assert.deepEqual(a.errors, []);
    } finally {
      await b.close();
    }
    check.equal(await bestAfterRestart(profile), best, 'after a browser restart');
    check.done();
  }));

test('two tabs that play, in turn and at once, keep the higher best', {timeout: 420000}, () =>
  withProfile(async (profile) => {
    const results = [];
    const check = checks();
    const b = await launchProfile(profile);
    try {
      const one = await openTab(b.context);
      const two = await openTab(b.context);
      // In turn: the second tab's lower result comes after the first's higher one.
      results.push((await battleToResults(one.page, 16)).results.value);
      await storageSaved(one.page);
      results.push((await battleToResults(two.page, 4)).results.value);
      await storageSaved(two.page);
      const inTurn = Math.max(...results);
      for (const t of [one, two])
        await check.wait('both tabs show the higher best',
                         waitFor(t.page, 'the higher best', (s) => s.gameData.bestScore === inTurn, 10000));
      await one.page.reload();
      await one.page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      check.equal((await toMenu(one.page)).gameData.bestScore, inTurn, `in turn, after a reload; results ${results}`);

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
      check.equal((await toMenu(one.page)).gameData.bestScore, Math.max(...results), `at once, after a reload; results ${results}`);
    } finally {
      await b.close();
    }
    check.equal(await bestAfterRestart(profile), Math.max(...results), `after a restart; results ${results}`);
    check.done();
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
    const check = checks();
    const b = await launchProfile(profile);
    try {
      await b.context.addInitScript(REFUSING);
      const {page} = await openTab(b.context);
      await page.evaluate(() => { window.refuseStorage = true; });
      best = (await battleToResults(page, 10)).results.value;
      const notice = page.locator('#notice');
      await check.wait('the notice shows', notice.waitFor({state: 'visible', timeout: 20000}));
      if (await notice.isVisible()) assert.match(await notice.textContent(), /not being saved/);

      const before = (await storage(page)).syncs;
      await page.evaluate(() => { window.refuseStorage = false; });
      await check.wait('a retry saves', page.waitForFunction((n) => window.zorvane.storage().syncs > n, before,
                                                             {timeout: 20000}));
      await check.wait('the notice goes', notice.waitFor({state: 'hidden', timeout: 5000}));
      await page.reload();
      await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      check.equal((await toMenu(page)).gameData.bestScore, best, 'the best after a reload');
    } finally {
      await b.close();
    }
    check.equal(await bestAfterRestart(profile), best, 'the best after a browser restart');
    check.done();
  }));

// The messages of the tabs' channel, held back in a tab while its window.holdChannel is set (as a
// busy or throttled tab hears them late), and heard when releaseChannel() is called.
const HOLDING = () => {
  const Real = window.BroadcastChannel;
  if (!Real) return;
  const channels = [], held = [];
  window.BroadcastChannel = function (name) {
    const channel = new Real(name);
    let heard = null;
    channel.addEventListener('message', (e) => {
      if (window.holdChannel) held.push(e.data);
      else if (heard) heard(e);
    });
    Object.defineProperty(channel, 'onmessage', {get: () => heard, set: (f) => { heard = f; }});
    channels.push({channel, hear: (data) => heard && heard({data})});
    return channel;
  };
  window.releaseChannel = () => {
    window.holdChannel = false;
    for (const data of held.splice(0)) for (const c of channels) c.hear(data);
  };
};

// The second line of defence: tab B hears nothing of what tab A saved (a switch of the music, a
// battle) before it saves a battle of its own. The Web Lock lets one write at a time, B's write-back
// merges the record A stored (the better best, both battles) and writes only the record (A's music
// switch stays off).
test('a tab that has not heard of the other\'s save keeps both battles, the better best and the other\'s switch',
     {timeout: 420000}, () =>
  withProfile(async (profile) => {
    const results = [];
    const check = checks();
    const b = await launchProfile(profile);
    try {
      await b.context.addInitScript(HOLDING);
      const a = await openTab(b.context);
      const late = await openTab(b.context);
      await late.page.evaluate(() => { window.holdChannel = true; });
      await switchMusicOff(b.context, a.page);
      results.push((await battleToResults(a.page, 16)).results.value);
      await storageSaved(a.page);
      check.equal((await snapshot(late.page)).gameData.bgMusicOn, true, 'the late tab did not hear of the switch');
      await late.page.bringToFront();
      const syncs = (await storage(late.page)).syncs;
      results.push((await battleToResults(late.page, 4)).results.value);
      await late.page.waitForFunction((n) => { const s = window.zorvane.storage(); return s.syncs > n && !s.busy; },
                                      syncs, {timeout: 10000});
      const best = Math.max(...results);
      await check.wait('the late tab takes up the better best at its write-back',
                       waitFor(late.page, 'the better best', (s) => s.gameData.bestScore === best, 10000));
      await late.page.evaluate(() => window.releaseChannel());
      await check.wait('the other tab takes up the merge',
                       waitFor(a.page, 'the better best', (s) => s.gameData.bestScore === best, 10000));

      check.equal(await classicBattlesListed(b.context, a.page), 2, `battles listed after a reload; results ${results}`);
      const menu = await snapshot(a.page);
      check.equal(menu.gameData.bestScore, best, `the best after a reload; results ${results}`);
      check.equal(menu.gameData.bgMusicOn, false, 'the music switch after a reload');
      assert.deepEqual(a.errors, []);
      assert.deepEqual(late.errors, []);
    } finally {
      await b.close();
    }
    check.equal(await bestAfterRestart(profile), Math.max(...results), `after a restart; results ${results}`);
    check.done();
  }));

// Tab B's storage refuses its battle's save; tab A saves a battle meanwhile, and B hears of it: the
// pull merges A's record into B's unsaved one rather than overwriting it, and once B's storage works
// again its write-back keeps both battles and the better best.
test('a tab whose storage fails while another saves keeps both tabs\' battles once it recovers', {timeout: 420000}, () =>
  withProfile(async (profile) => {
    const results = [];
    const check = checks();
    const b = await launchProfile(profile);
    try {
      await b.context.addInitScript(REFUSING);
      const a = await openTab(b.context);
      const failing = await openTab(b.context);
      await failing.page.evaluate(() => { window.refuseStorage = true; });
      await failing.page.bringToFront();
      results.push((await battleToResults(failing.page, 4)).results.value);
      await failing.page.waitForFunction(() => window.zorvane.storage().failing > 0, null, {timeout: 10000});
      const pulls = (await storage(failing.page)).pulls;
      await a.page.bringToFront();
      results.push((await battleToResults(a.page, 16)).results.value);
      await storageSaved(a.page);
      await failing.page.waitForFunction((n) => window.zorvane.storage().pulls > n, pulls, {timeout: 10000});
      const best = Math.max(...results);
      await check.wait('the failing tab takes up the better best',
                       waitFor(failing.page, 'the better best', (s) => s.gameData.bestScore === best, 10000));

      const syncs = (await storage(failing.page)).syncs;
      await failing.page.evaluate(() => { window.refuseStorage = false; });
      await check.wait('a retry saves', failing.page.waitForFunction((n) => window.zorvane.storage().syncs > n &&
                                                                     !window.zorvane.storage().busy, syncs,
                                                                     {timeout: 20000}));
      check.equal(await classicBattlesListed(b.context, a.page), 2, `battles listed after a reload; results ${results}`);
      check.equal((await snapshot(a.page)).gameData.bestScore, best, `the best after a reload; results ${results}`);
    } finally {
      await b.close();
    }
    check.equal(await bestAfterRestart(profile), Math.max(...results), `after a restart; results ${results}`);
    check.done();
  }));
