// A phone player's path through the page: the power button leaves a closed screen that opens the
// game again, every screen shape keeps the menu's buttons clear, controls a fingertip hits.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startServer, launchPhone, openGame, snapshot, waitFor, toMenu, tapButton, touch} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

const shown = (page, id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).display !== 'none', id);

test('the power button leaves a silent closed screen; a tap there gives a menu that starts a battle', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=3');
    await toMenu(page);
    await tapButton(page, cdp, 'exit1.png');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('closed')).display !== 'none', null, {timeout: 5000});
    const closed = await snapshot(page);
    assert.equal(closed.audio.music.playing, false, 'the music stops');
    await touch(cdp, 'touchStart', [{x: 180, y: 320}]);
    await touch(cdp, 'touchEnd', []);
    assert.equal(await shown(page, 'closed'), false, 'the closed screen goes');
    await waitFor(page, 'the menu again', (s) => s.scene === 'WelcomeLayer' && s.buttons.length === 5 && s.audio.music.playing);
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle, 20000);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
