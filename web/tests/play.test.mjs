// The game on a phone: the page loads clean, the splash gives way to the menu, a tap on CLASSIC
// BATTLE starts the battle, a drag from the plane moves it, the audio context runs after the first
// touch, and a battle goes to its results panel and back to the menu.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {PHONES, startServer, launchPhone, openGame, snapshot, waitFor, toMenu, tapButton, drag,
        battleToResults} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

for (const phone of PHONES) {
  test(`${phone.width}x${phone.height}: splash, menu, a battle by touch, steering by a drag`, {timeout: 120000}, async () => {
    const b = await launchPhone(phone);
    try {
      const {page, errors, cdp} = await openGame(b.context, url + '?seed=1');
      const first = await snapshot(page);
      assert.equal(first.scene, 'logo', 'the splash comes first');
      const menu = await toMenu(page);
      assert.ok(menu.buttons.some((x) => x.image === 'fight1.png'), 'CLASSIC BATTLE is on the menu');
      assert.ok(menu.design.h >= 960, `the design is at least 960 points high on a phone (${menu.design.h})`);

      // A headless browser lets audio start without a gesture; a phone does not. Suspended as on a
      // phone, the context must be resumed by the page on the first touch.
      await page.evaluate(() => window.Module.zorvaneAudio.ctx.suspend());
      assert.equal(await page.evaluate(() => window.zorvane.audioState()), 'suspended');
      await tapButton(page, cdp, 'fight1.png');
      await page.waitForFunction(() => window.zorvane.audioState() === 'running', null, {timeout: 3000});
      // The plane flies in for 1.8 s before it can be steered.
      const battle = await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle &&
                                   s.battle.plane, 20000);
      assert.equal(battle.gameData.gameMode, 0);
      await page.evaluate(() => window.zorvane.speed(4));
      await waitFor(page, 'the plane\'s entry', (s) => s.time > battle.time + 2);
      await page.evaluate(() => window.zorvane.speed(1));

      const before = (await snapshot(page)).battle.plane;
      assert.ok(before.alive);
      const s = await snapshot(page);
      await drag(page, cdp, s, [before.x, before.y], [before.x + 120, before.y + 80]);
      const moved = (await snapshot(page)).battle.plane;
      assert.ok(Math.abs(moved.x - (before.x + 120)) < 25 && Math.abs(moved.y - (before.y + 80)) < 25,
                `the plane follows the finger: from ${before.x},${before.y} to ${moved.x},${moved.y}`);
      assert.deepEqual(errors, [], 'no console errors');
    } finally {
      await b.close();
    }
  });
}

test('a battle played to the results panel, and MENU back to the menu', {timeout: 150000}, async () => {
  const b = await launchPhone(PHONES[1]);
  try {
    const {page, errors, cdp} = await openGame(b.context, url);
    await toMenu(page);
    const results = await battleToResults(page);
    assert.equal(results.battle.plane.alive, false);
    assert.equal(results.results.value, results.battle.score, 'the panel shows the battle\'s score');
    await tapButton(page, cdp, 'btnback1.png');
    await waitFor(page, 'the menu again', (s) => s.scene === 'WelcomeLayer' && s.buttons.length > 0, 20000);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});
