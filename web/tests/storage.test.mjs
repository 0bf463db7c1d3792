// What the player keeps: the sound settings switched off by touch and the best score stay after a
// reload and after the browser is closed and opened again with the same profile (IndexedDB).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {startServer, launchProfile, openGame, snapshot, waitFor, toMenu, tapAt, tapButton, storageSaved,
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
