// The game on a phone: the page loads clean, the splash gives way to the menu, a tap on CLASSIC
// BATTLE starts the battle, a drag from the plane moves it, the audio context runs after the first
// touch, and a battle goes to its results panel and back to the menu; the mouse, the keys and a game
// controller steer; the canvas follows the device pixel ratio, and fingers never share the mouse's touch.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {PHONES, startServer, launchPhone, launchDesktop, toCss, touch, openGame, snapshot, waitFor, toMenu, tapButton, drag,
        battleToResults} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// The page hidden (another app in front) is the game's background: the loop stops, the music
// pauses and the storage is saved; shown again, it goes on.
async function hiddenAndShown(page) {
  const show = (state) => page.evaluate((state) => {
    Object.defineProperty(document, 'visibilityState', {value: state, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
  const syncs = (await page.evaluate(() => window.zorvane.storage())).syncs;
  await show('hidden');
  const hidden = await snapshot(page);
  assert.equal(hidden.loopRunning, false, 'hidden: the loop stops');
  assert.equal(hidden.audio.music.playing, false, 'hidden: the music pauses');
  await page.waitForFunction((n) => window.zorvane.storage().syncs > n, syncs, {timeout: 5000});
  await show('visible');
  const shown = await snapshot(page);
  assert.equal(shown.loopRunning, true, 'shown: the loop runs');
  assert.equal(shown.audio.music.playing, true, 'shown: the music plays');
}

for (const phone of PHONES) {
  test(`${phone.width}x${phone.height}: splash, menu, a battle by touch, steering by a drag`, {timeout: 120000}, async () => {
    const b = await launchPhone(phone);
    try {
      const {page, errors, cdp} = await openGame(b.context, url + '?seed=1');
      const first = await snapshot(page);
      assert.equal(first.scene, 'logo', 'the splash comes first');
      const menu = await toMenu(page);
      assert.ok(menu.buttons.some((x) => x.image === 'fight1.png'), 'CLASSIC BATTLE is on the menu');
      await hiddenAndShown(page);
      assert.ok(menu.design.h >= 960, `the design is at least 960 points high on a phone (${menu.design.h})`);

      // A headless browser lets audio start without a gesture; a phone does not. Suspended as on a
      // phone, the context must be resumed by the page on the first touch.
      await page.evaluate(() => window.Module.zorvaneAudio.ctx.suspend());
      // Touches make no mouse events of their own, and the page neither scrolls nor zooms.
      await page.evaluate(() => {
        window.mouseEvents = 0;
        for (const type of ['mousedown', 'mouseup', 'click']) window.addEventListener(type, () => window.mouseEvents++, true);
      });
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
      // A second finger, put down far from the plane while the first steers, is a touch of its own:
      // the plane goes on following the first.
      const t = await snapshot(page);
      const p0 = t.battle.plane;
      const f1 = await toCss(page, t, [p0.x, p0.y]), f1to = await toCss(page, t, [p0.x - 60, p0.y - 40]);
      const f2 = await toCss(page, t, [t.design.w - 30, 40]);
      await touch(cdp, 'touchStart', [{...f1, id: 1}]);
      await page.waitForTimeout(50);
      await touch(cdp, 'touchStart', [{...f1, id: 1}, {...f2, id: 2}]);
      await page.waitForTimeout(50);
      for (let i = 1; i <= 6; i++) {
        const f = i / 6;
        await touch(cdp, 'touchMove', [{x: f1.x + (f1to.x - f1.x) * f, y: f1.y + (f1to.y - f1.y) * f, id: 1}, {...f2, id: 2}]);
        await page.waitForTimeout(20);
      }
      await touch(cdp, 'touchEnd', [{...f1to, id: 1}]);
      await touch(cdp, 'touchEnd', []);
      await page.waitForTimeout(50);
      const p1 = (await snapshot(page)).battle.plane;
      assert.ok(Math.abs(p1.x - (p0.x - 60)) < 25 && Math.abs(p1.y - (p0.y - 40)) < 25,
                `two fingers: the plane follows the first, from ${p0.x},${p0.y} to ${p1.x},${p1.y}`);

      const page2 = await page.evaluate(() => ({mouse: window.mouseEvents, x: window.scrollX, y: window.scrollY,
                                                  zoom: window.visualViewport.scale}));
      assert.deepEqual(page2, {mouse: 0, x: 0, y: 0, zoom: 1}, 'no mouse events, scrolling or zoom from touches');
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

test('a desktop browser: the mouse starts a battle and steers, the keys steer', {timeout: 120000}, async () => {
  const b = await launchDesktop();
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    const menu = await toMenu(page);
    assert.equal(menu.design.h, 960, 'a landscape window shows the portrait design between bars');
    const classic = menu.buttons.find((x) => x.image === 'fight1.png');
    const at = await toCss(page, menu, [classic.x, classic.y]);
    await page.mouse.click(at.x, at.y);
    const battle = await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle &&
                                 s.battle.plane, 20000);
    await page.evaluate(() => window.zorvane.speed(4));
    await waitFor(page, 'the plane\'s entry', (s) => s.time > battle.time + 2);
    await page.evaluate(() => window.zorvane.speed(1));

    let s = await snapshot(page);
    const start = s.battle.plane;
    const from = await toCss(page, s, [start.x, start.y]), to = await toCss(page, s, [start.x - 100, start.y + 60]);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, {steps: 10});
    await page.mouse.up();
    s = await snapshot(page);
    assert.ok(Math.abs(s.battle.plane.x - (start.x - 100)) < 25 && Math.abs(s.battle.plane.y - (start.y + 60)) < 25,
              `the plane follows the mouse: from ${start.x},${start.y} to ${s.battle.plane.x},${s.battle.plane.y}`);

    const beforeKeys = s.battle.plane;
    await page.keyboard.down('ArrowRight');
    await page.waitForTimeout(300);
    await page.keyboard.up('ArrowRight');
    s = await snapshot(page);
    assert.ok(s.battle.plane.x > beforeKeys.x + 40, `the arrow key steers: ${beforeKeys.x} to ${s.battle.plane.x}`);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});

test('a game controller: A starts the battle, the stick steers', {timeout: 120000}, async () => {
  // A stand-in controller in the browser's standard layout, its state set by the test.
  const b = await launchDesktop({width: 540, height: 960});
  await b.context.addInitScript(() => {
    window.pad = {connected: true, buttons: Array.from({length: 17}, () => ({pressed: false})), axes: [0, 0]};
    navigator.getGamepads = () => [window.pad];
  });
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    await toMenu(page);
    const press = (button, down) => page.evaluate(([button, down]) => { window.pad.buttons[button].pressed = down; },
                                                  [button, down]);
    await press(0, true);
    await page.waitForTimeout(100);
    await press(0, false);
    const battle = await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle &&
                                 s.battle.plane, 20000);
    await page.evaluate(() => window.zorvane.speed(4));
    await waitFor(page, 'the plane\'s entry', (s) => s.time > battle.time + 2);
    await page.evaluate(() => window.zorvane.speed(1));
    const before = (await snapshot(page)).battle.plane;
    await page.evaluate(() => { window.pad.axes = [-1, 0]; });
    await page.waitForTimeout(300);
    await page.evaluate(() => { window.pad.axes = [0, 0]; });
    const after = (await snapshot(page)).battle.plane;
    assert.ok(after.x < before.x - 40, `the stick steers left: ${before.x} to ${after.x}`);
    // The browser's stick is y down: pushed away from the player, the plane flies up the screen.
    await page.evaluate(() => { window.pad.axes = [0, -1]; });
    await page.waitForTimeout(300);
    await page.evaluate(() => { window.pad.axes = [0, 0]; });
    const up = (await snapshot(page)).battle.plane;
    assert.ok(up.y > after.y + 40, `the stick steers up: ${after.y} to ${up.y}`);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});

test('a phone at pixel ratio 3: the canvas has 3 pixels to each CSS pixel, and a finger beside a held mouse press is a touch of its own', {timeout: 120000}, async () => {
  const b = await launchPhone(PHONES[0], null, 3);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=1');
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return {w: c.width, h: c.height, cssW: r.width, cssH: r.height};
    });
    assert.equal(canvas.cssW, PHONES[0].width, 'the canvas fills the page');
    assert.deepEqual([canvas.w, canvas.h], [Math.round(canvas.cssW * 3), Math.round(canvas.cssH * 3)],
                     `the canvas's pixels: ${canvas.w}x${canvas.h} for ${canvas.cssW}x${canvas.cssH} CSS pixels`);

    // The mouse holds CLASSIC BATTLE down while a finger taps an empty spot; the finger must not take
    // over the mouse's press, so the mouse's release still presses the button.
    const menu = await toMenu(page);
    const fight = menu.buttons.find((x) => x.image === 'fight1.png');
    const on = await toCss(page, menu, [fight.x, fight.y]), blank = await toCss(page, menu, [menu.design.w / 2, 40]);
    await page.mouse.move(on.x, on.y);
    await page.mouse.down();
    await page.waitForTimeout(60);
    await touch(cdp, 'touchStart', [{...blank, id: 5}]);
    await page.waitForTimeout(60);
    await touch(cdp, 'touchEnd', []);
    await page.waitForTimeout(60);
    await page.mouse.up();
    await page.evaluate(() => window.zorvane.speed(4));
    await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene', 15000);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});
