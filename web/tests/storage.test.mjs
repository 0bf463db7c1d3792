// What the player keeps: the sound settings switched off by touch and the best score stay after a
// reload and after the browser is closed and opened again with the same profile (IndexedDB), and
// no commit is dropped while a save runs.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {startServer, launchPhone, launchProfile, openGame, snapshot, waitFor, toMenu, tapAt, tapButton, storageSaved,
        battleToResults, tempDir} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// The settings panel's switches, in the order the snapshot lists them.
const MUSIC_OFF = 1, EFFECTS_OFF = 3;

async function kept(page, best, what) {
  const s = await toMenu(page);
  assert.equal(s.store.isHaveSaveFileXml, true, `${what}: not a first run`);
  assert.equal(s.gameData.bgMusicOn, false, `${what}: music stays off`);
  assert.equal(s.gameData.effectOn, false, `${what}: effects stay off`);
  assert.equal(s.audio.music.playing, false, `${what}: no music plays`);
  assert.equal(s.gameData.bestScore, best, `${what}: the best score`);
}

test('settings and the best score survive a reload and a browser restart', {timeout: 240000}, async () => {
  const profile = tempDir('profile');
  let best;
  try {
    let b = await launchProfile(profile);
    try {
      const {page, errors, cdp} = await openGame(b.context, url);
      const menu = await toMenu(page);
      assert.equal(menu.gameData.bgMusicOn, true, 'a first run has the music on');
      await tapButton(page, cdp, 'set1.png');
      await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer'));
      // It grows into place in 0.2 s.
      await page.waitForTimeout(500);
      const panel = await snapshot(page);
      const switches = panel.buttons.filter((x) => x.image === 'fr_set.png');
      await tapAt(page, cdp, panel, [switches[MUSIC_OFF].x, switches[MUSIC_OFF].y]);
      await tapAt(page, cdp, panel, [switches[EFFECTS_OFF].x, switches[EFFECTS_OFF].y]);
      const off = await snapshot(page);
      assert.equal(off.gameData.bgMusicOn, false);
      assert.equal(off.gameData.effectOn, false);
      // A tap outside the panel closes it.
      await tapAt(page, cdp, off, [270, 60]);
      await waitFor(page, 'the panel to close', (s) => !s.overlays.includes('setLayer'));

      const results = await battleToResults(page);
      best = results.results.value;
      assert.ok(best > 0, `the battle scored (${best})`);
      assert.equal(results.gameData.bestScore, best);
      await storageSaved(page);
      assert.deepEqual(errors, [], 'no console errors');

      await page.reload();
      await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      await kept(page, best, 'after a reload');
      await storageSaved(page);
    } finally {
      await b.close();
    }

    b = await launchProfile(profile);
    try {
      const {page, errors} = await openGame(b.context, url);
      await kept(page, best, 'after the browser is opened again');
      assert.deepEqual(errors, [], 'no console errors');
    } finally {
      await b.close();
    }
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

// Every commit is saved: one asked for while a save to IndexedDB runs is not dropped but leads to
// one more save once that one is over (two hidings of the page in a row commit twice).
test('a commit during a running save leads to one more save', {timeout: 60000}, async () => {
  const b = await launchPhone();
  try {
    const {page, errors} = await openGame(b.context, url);
    await toMenu(page);
    await storageSaved(page);
    const saves = await page.evaluate(() => {
      const before = window.zorvane.storage().syncs;
      for (let i = 0; i < 2; i++) {
        Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      }
      return {before, busy: window.zorvane.storage().busy};
    });
    assert.equal(saves.busy, true, 'the first hiding started a save');
    await page.waitForFunction((n) => { const s = window.zorvane.storage(); return !s.busy && s.syncs >= n + 2; },
                               saves.before, {timeout: 10000});
    await page.waitForTimeout(200);
    const s = await page.evaluate(() => window.zorvane.storage());
    assert.deepEqual([s.syncs - saves.before, s.failures, s.busy], [2, 0, false], 'two saves, no more');
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});

// The browser is asked once to keep the storage, when the first result is stored, and the page's
// snapshot says what it answered.
test('persistent storage is asked for with the first stored result, and reported', {timeout: 180000}, async () => {
  const b = await launchPhone(undefined, () => {
    window.persistAsked = 0;
    navigator.storage.persist = () => { window.persistAsked++; return Promise.resolve(true); };
  });
  try {
    const {page, errors, cdp} = await openGame(b.context, url);
    await toMenu(page);
    assert.equal((await snapshot(page)).page.storageKept, null, 'not asked before there is a record');
    for (let battle = 0; battle < 2; battle++) {
      await tapButton(page, cdp, 'fight1.png');
      await battleToResults(page, 2);
      await waitFor(page, 'the answer', (s) => s.page.storageKept !== null);
      await page.waitForTimeout(600);
      await tapButton(page, cdp, 'btnback1.png');
    }
    assert.equal((await snapshot(page)).page.storageKept, true);
    assert.equal(await page.evaluate(() => window.persistAsked), 1, 'asked once');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
