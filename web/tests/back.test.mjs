// Back (the browser's button, the phone's back gesture) acts inside the game as the Escape key does,
// and leaves the page only from the main menu; the page goes into the browser's back/forward cache
// and comes back from it where it was.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {BINARY, startServer, launchPhone, openGame, snapshot, waitFor, toMenu, tapButton, tempDir} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// The browser's own back, as its button gives it (not a script's history.back()).
const back = (page) => page.goBack({waitUntil: 'commit'}).catch(() => null);

test('back closes the settings, leaves a replay and the list, pauses a battle, and leaves only from the menu', {timeout: 180000}, async () => {
  const dir = tempDir('back');
  // Playwright keeps pages out of the cache unless told otherwise.
  const b = await launchPhone(undefined, null, undefined, {ignoreDefaultArgs: ['--disable-back-forward-cache']});
  try {
    const page = await b.context.newPage();
    await page.goto(url + 'shipped.js');  // somewhere to go back to
    const {errors, cdp} = await openGame(b.context, url);
    const notUsed = [];
    await cdp.send('Page.enable');
    cdp.on('Page.backForwardCacheNotUsed', (e) => notUsed.push(JSON.stringify(e.notRestoredExplanations)));
    await toMenu(page);

    await tapButton(page, cdp, 'set1.png');
    await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer'));
    await back(page);
    await waitFor(page, 'the settings closed', (s) => !s.overlays.includes('setLayer'));

    execFileSync(BINARY, ['--headless', '--autoplay', '--seed', '3', '--frames', '20000', '--data-dir', dir]);
    const replay = [...fs.readFileSync(path.join(dir, 'replay-classic.zrpl'))];
    await page.evaluate((bytes) => window.zorvane.watchReplay(bytes), replay);
    await waitFor(page, 'the replay', (s) => s.overlays.includes('WatchLayer'));
    await back(page);
    await waitFor(page, 'the replay left', (s) => s.scene === 'WelcomeLayer' && !s.overlays.includes('WatchLayer'));

    await tapButton(page, cdp, 'btnbest1.png');
    await waitFor(page, 'the best battles', (s) => s.scene === 'BattleHistoryLayer' && s.buttons.length > 0);
    await back(page);
    await waitFor(page, 'the list left', (s) => s.scene === 'WelcomeLayer' && s.buttons.length > 0);
    assert.equal(page.url(), url, 'every back so far stayed in the game');

    // From the menu back leaves; forward comes back from the cache, on the menu, with no splash.
    const before = await snapshot(page);
    await page.evaluate(() => window.addEventListener('pageshow', (e) => { window.restoredFromCache = e.persisted; }));
    await back(page);
    await page.waitForURL(/shipped\.js$/);
    await page.goForward({waitUntil: 'commit'});
    await page.waitForURL(url, {waitUntil: 'commit'});
    await page.waitForFunction(() => window.restoredFromCache !== undefined, null, {timeout: 10000}).catch(() => {});
    assert.equal(await page.evaluate(() => window.restoredFromCache), true, `not restored from the cache: ${notUsed.join(' ')}`);
    const again = await waitFor(page, 'the game going on', (s) => s.frame > before.frame);
    assert.equal(again.scene, 'WelcomeLayer', 'on the menu, not the splash');

    // Back acts inside the game again: in a battle it pauses, as the pause button does.
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle && !s.paused, 20000);
    await back(page);
    const paused = await waitFor(page, 'the battle paused', (s) => s.paused);
    assert.equal(paused.scene, 'MainScene');
    assert.equal(page.url(), url);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
