// A phone player's path through the page: the power button leaves a closed screen that opens the
// game again, every screen shape keeps the menu's buttons clear, controls a fingertip hits.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startServer, launchPhone, launchDesktop, openGame, snapshot, waitFor, toMenu, tapButton, tapAt, touch, toCss,
        battleToResults, storageSaved} from './lib.mjs';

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
    // Past the 0.5 s fade: until the next frame the menu that was closed is still the running scene.
    await waitFor(page, 'the menu again', (s) => s.scene === 'WelcomeLayer' && s.buttons.some((b) => b.image === 'fight1.png') && s.audio.music.playing &&
                  s.time > closed.time + 0.6);
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle, 20000);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const centred = (b) => ({x: b.x - b.w / 2, y: b.y - b.h / 2, w: b.w, h: b.h});

// Browser tabs (a phone's screen less the browser's bars) and a tablet: the formation of planes
// never covers a button, and every button lies whole on the screen.
test('short and wide screens keep every menu button clear of the formation', {timeout: 120000}, async () => {
  for (const phone of [{width: 360, height: 560}, {width: 375, height: 553}, {width: 320, height: 460}, {width: 768, height: 1024}]) {
    const b = await launchPhone(phone);
    try {
      const {page, errors} = await openGame(b.context, url);
      const s = await toMenu(page);
      const size = `${phone.width}x${phone.height} (design height ${s.design.h})`;
      assert.equal(s.formation.length, 3, size);
      for (const button of s.buttons) {
        const box = centred(button);
        assert.ok(box.y >= 0 && box.y + box.h <= s.design.h, `${size}: ${button.image} is whole`);
        for (const plane of s.formation) assert.ok(!meets(box, centred(plane)), `${size}: a plane covers ${button.image}`);
      }
      assert.deepEqual(errors, [], size);
    } finally {
      await b.close();
    }
  }
});

// Each control's touch area (66 points square, or up to half-way to a neighbour) takes a tap at
// its very edge; no two areas of one screen overlap.
test('every control takes a tap at the edge of a fingertip-sized area', {timeout: 120000}, async () => {
  const b = await launchPhone({width: 360, height: 640});
  const areasOf = (s, where) => {
    const areas = s.buttons.map((x) => x.touch);
    s.buttons.forEach((x, i) => {
      const a = areas[i], pic = centred(x);
      assert.ok(a.x <= pic.x && a.y <= pic.y && a.x + a.w >= pic.x + pic.w && a.y + a.h >= pic.y + pic.h,
                `${where}: ${x.image}'s area holds its picture`);
      const reaches = (axis, len) => areas.some((o, j) => j !== i &&
        (Math.abs(o[axis] - (a[axis] + a[len])) < 0.01 || Math.abs(o[axis] + o[len] - a[axis]) < 0.01));
      assert.ok(a.w >= 65.99 || reaches('x', 'w'), `${where}: ${x.image} is ${a.w} wide and short of its neighbours`);
      assert.ok(a.h >= 65.99 || reaches('y', 'h'), `${where}: ${x.image} is ${a.h} high and short of its neighbours`);
      areas.forEach((o, j) => assert.ok(j === i || !meets(a, o), `${where}: ${x.image} overlaps ${s.buttons[j].image}`));
    });
  };
  // A tap one point inside the bottom-left corner of a button's area.
  const tapEdge = async (page, cdp, s, button) => tapAt(page, cdp, s, [button.touch.x + 1, button.touch.y + 1]);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=5');
    const menu = await toMenu(page);
    areasOf(menu, 'menu');
    await tapEdge(page, cdp, menu, menu.buttons.find((x) => x.image === 'set1.png'));
    const panel = await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer') && s.buttons.length === 4 && s.buttons[0].w === 64);
    areasOf(panel, 'settings');
    // The switches in the snapshot's order: music on, music off, effects on, effects off.
    await tapEdge(page, cdp, panel, panel.buttons[1]);
    await waitFor(page, 'the music switched off', (s) => s.gameData.bgMusicOn === false);
    await tapEdge(page, cdp, panel, panel.buttons[3]);
    await waitFor(page, 'the effects switched off', (s) => s.gameData.effectOn === false);
    assert.ok((await snapshot(page)).overlays.includes('setLayer'), 'the panel stays open');
    await tapAt(page, cdp, panel, [270, 60]);
    await waitFor(page, 'the panel closed', (s) => !s.overlays.includes('setLayer'));
    await tapButton(page, cdp, 'fight1.png');
    await page.evaluate(() => window.zorvane.speed(4));
    const battle = await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.buttons.length > 0, 20000);
    await page.evaluate(() => window.zorvane.speed(1));
    areasOf(battle, 'battle');
    // The pause button, top left.
    await tapEdge(page, cdp, battle, battle.buttons.reduce((a, x) => (x.y > a.y ? x : a)));
    await waitFor(page, 'the battle paused', (s) => s.paused);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// The loading screen in the game's look: a bar with the share downloaded; a download that fails
// says so in one line with a retry button, which loads the game.
test('a failed download says so and its retry loads the game', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const page = await b.context.newPage();
    await page.route('**/zorvane.data', (r) => r.abort());
    await page.goto(url);
    await page.waitForFunction(() => getComputedStyle(document.querySelector('#loading button')).display !== 'none', null, {timeout: 20000});
    assert.match(await page.textContent('#loading .failed'), /could not be downloaded/);
    await page.unroute('**/zorvane.data');
    await page.tap('#loading button');
    await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
    assert.equal(await shown(page, 'loading'), false, 'the loading screen goes once the game runs');
  } finally {
    await b.close();
  }
});

// The design size and its scale on the canvas, as the game lays itself out.
const layout = async (page) => {
  const s = await snapshot(page);
  const canvas = await page.evaluate(() => ({w: document.getElementById('canvas').width, h: document.getElementById('canvas').height}));
  return {design: s.design, scale: Math.min(canvas.w / s.design.w, canvas.h / s.design.h)};
};

// A phone started sideways lays the game out for its upright shape and asks to be turned; a battle
// held sideways pauses under the notice; a desktop's wide window letterboxes with no notice.
test('a phone turned sideways and back, and a wide desktop window', {timeout: 120000}, async () => {
  const upright = {width: 360, height: 640}, sideways = {width: 640, height: 360};
  const fresh = await launchPhone(upright);
  let expected;
  try {
    const {page} = await openGame(fresh.context, url);
    expected = await layout(page);
  } finally {
    await fresh.close();
  }
  const b = await launchPhone(sideways);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=7');
    assert.equal(await shown(page, 'upright'), true, 'sideways: the notice asks to turn the phone');
    await page.setViewportSize(upright);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('upright')).display === 'none');
    // The canvas follows the window at the next display frame.
    let now;
    for (let i = 0; i < 30 && JSON.stringify(now = await layout(page)) !== JSON.stringify(expected); i++) await page.waitForTimeout(100);
    assert.deepEqual(now, expected, 'turned upright, as a fresh upright load');

    await toMenu(page);
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle && !s.paused, 20000);
    await page.setViewportSize(sideways);
    await waitFor(page, 'the battle paused under the notice', (s) => s.paused);
    assert.equal(await shown(page, 'upright'), true);
    await page.setViewportSize(upright);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('upright')).display === 'none');
    assert.equal((await snapshot(page)).paused, true, 'upright again: paused until the player resumes');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
  const d = await launchDesktop();
  try {
    const {page} = await openGame(d.context, url);
    assert.equal(await shown(page, 'upright'), false, 'a desktop window has no notice');
    assert.equal((await snapshot(page)).design.h, 960, 'and letterboxes the 9:16 design');
  } finally {
    await d.close();
  }
});

// Headless chromium has no Screen Wake Lock: a stand-in records what the page asks of it, as
// does navigator.vibrate. A headless page is never hidden: the stand-in's `visibility` is what the
// page reads, and `shown(visible)` turns the page away and back as a phone's home button does
// (the browser lets go of the lock as the page hides).
const phoneApis = () => {
  window.cues = {held: false, requests: 0, vibrations: [], visibility: 'visible'};
  Object.defineProperty(navigator, 'wakeLock', {configurable: true, value: {
    request: async () => {
      window.cues.held = true;
      window.cues.requests++;
      return {addEventListener() {}, release: async () => { window.cues.held = false; }};
    },
  }});
  navigator.vibrate = (ms) => { window.cues.vibrations.push(ms); return true; };
  Object.defineProperty(Document.prototype, 'visibilityState', {configurable: true, get: () => window.cues.visibility});
  Object.defineProperty(Document.prototype, 'hidden', {configurable: true, get: () => window.cues.visibility !== 'visible'});
  window.cues.show = (visible) => {
    window.cues.visibility = visible ? 'visible' : 'hidden';
    if (!visible) window.cues.held = false;
    document.dispatchEvent(new Event('visibilitychange'));
  };
};
const cues = (page) => page.evaluate(() => window.cues);

test('the screen stays awake in a battle, not when paused; vibration only with the effects on', {timeout: 240000}, async () => {
  const b = await launchPhone(undefined, phoneApis);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=11');
    await toMenu(page);
    assert.equal((await cues(page)).held, false, 'the menu lets the screen sleep');
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle && s.buttons.length > 0, 20000);
    await page.waitForFunction(() => window.cues.held, null, {timeout: 5000});
    const battle = await snapshot(page);
    const pause = battle.buttons.reduce((a, x) => (x.y > a.y ? x : a));
    await tapAt(page, cdp, battle, [pause.x, pause.y]);
    await page.waitForFunction(() => !window.cues.held, null, {timeout: 5000});
    await tapAt(page, cdp, battle, [pause.x, pause.y]);
    await page.waitForFunction(() => window.cues.held, null, {timeout: 5000});
    // Away from the page and back to the running battle: the lock is taken again.
    const asked = (await cues(page)).requests;
    await page.evaluate(() => window.cues.show(false));
    await page.waitForTimeout(200);
    await page.evaluate(() => window.cues.show(true));
    await page.waitForFunction(() => window.cues.held, null, {timeout: 5000}).catch(() => {});
    assert.ok((await cues(page)).held, 'the lock is taken again on coming back to the battle');
    assert.equal((await cues(page)).requests, asked + 1, 'asked once more on coming back');
    const back = await snapshot(page);
    assert.ok(back.battle && !back.paused, 'the battle runs on');

    // Effects on: the plane's destruction asks for a vibration.
    await battleToResults(page);
    assert.ok((await cues(page)).vibrations.length >= 1, 'a vibration when the plane is destroyed');
    assert.equal((await cues(page)).held, false, 'the results panel lets the screen sleep');

    // Effects off: none.
    await tapButton(page, cdp, 'btnback1.png');
    await toMenu(page);
    await tapButton(page, cdp, 'set1.png');
    const panel = await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer') && s.buttons.length === 4 && s.buttons[0].w === 64);
    await tapAt(page, cdp, panel, [panel.buttons[3].x, panel.buttons[3].y]);
    await waitFor(page, 'the effects off', (s) => s.gameData.effectOn === false);
    await tapAt(page, cdp, panel, [270, 60]);
    await waitFor(page, 'the panel closed', (s) => !s.overlays.includes('setLayer'));
    const before = (await cues(page)).vibrations.length;
    await tapButton(page, cdp, 'fight1.png');
    await battleToResults(page);
    assert.equal((await cues(page)).vibrations.length, before, 'no vibration with the effects off');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// The bomb: a short vibration as it goes off (120 ms, shorter than the plane's loss), with the
// effects on; none with them off. The autopilot plays until it picks up a bomb, and the player's
// tap on the bomb button sets it off.
test('a bomb vibrates briefly with the effects on, not with them off', {timeout: 300000}, async () => {
  const b = await launchPhone(undefined, phoneApis);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=12');
    await toMenu(page);
    for (const effects of [true, false]) {
      await page.evaluate(() => { window.zorvane.autoplay(true); window.zorvane.speed(8); });
      await waitFor(page, 'a bomb picked up', (s) => s.battle && s.battle.bigBoomCount > 0 && s.battle.plane.alive, 150000);
      await page.evaluate(() => { window.zorvane.autoplay(false); window.zorvane.speed(1); });
      const before = (await cues(page)).vibrations;
      const held = (await snapshot(page)).battle.bigBoomCount;
      await tapButton(page, cdp, 'boom.png');
      await waitFor(page, 'the bomb going off', (s) => s.battle && s.battle.bigBoomCount === held - 1, 5000);
      const after = (await cues(page)).vibrations;
      assert.deepEqual(after.slice(before.length), effects ? [120] : [], `the bomb, effects ${effects ? 'on' : 'off'}`);
      if (!effects) {
        assert.deepEqual(after, [], 'nothing vibrates with the effects off');
        break;
      }
      // The effects off from the menu's settings, kept, and a battle again.
      await page.reload();
      await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      await toMenu(page);
      await tapButton(page, cdp, 'set1.png');
      const panel = await waitFor(page, 'the settings panel', (s) => s.overlays.includes('setLayer') && s.buttons.length === 4 && s.buttons[0].w === 64);
      await tapAt(page, cdp, panel, [panel.buttons[3].x, panel.buttons[3].y]);
      await waitFor(page, 'the effects off', (s) => s.gameData.effectOn === false);
      await storageSaved(page);
      await page.reload();
      await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
      assert.equal((await toMenu(page)).gameData.effectOn, false);
    }
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// A swipe faster than the display: the browser folds its samples into one touch move, at the last
// one. The samples the pointer event keeps reach the game as moves of their own, so the plane
// follows a finger that jumped too far for one move (a synthetic pointer event stands for the
// browser's folded one, which the DevTools protocol does not make).
test('a fast swipe steers through every sample the browser folded', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=13');
    await toMenu(page);
    await tapButton(page, cdp, 'fight1.png');
    const battle = await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle && s.battle.plane, 20000);
    await page.evaluate(() => window.zorvane.speed(4));
    await waitFor(page, 'the plane\'s entry', (s) => s.time > battle.time + 2);
    await page.evaluate(() => window.zorvane.speed(1));
    await page.evaluate(() => window.zorvane.hold(true));
    const s = await snapshot(page);
    const p0 = s.battle.plane;
    const at = async (dx) => toCss(page, s, [p0.x + dx, p0.y]);
    const start = await at(0);
    await touch(cdp, 'touchStart', [start]);
    await page.waitForTimeout(50);
    const samples = [];
    for (let dx = 10; dx < 90; dx += 10) samples.push(await at(dx));
    const end = await at(90);
    await page.evaluate(({samples, end}) => {
      const make = (p) => new PointerEvent('pointermove', {pointerType: 'touch', pointerId: 7, clientX: p.x, clientY: p.y, bubbles: true});
      const folded = new PointerEvent('pointermove', {pointerType: 'touch', pointerId: 7, clientX: end.x, clientY: end.y,
                                                      bubbles: true, coalescedEvents: [...samples, end].map(make)});
      document.getElementById('canvas').dispatchEvent(folded);
    }, {samples, end});
    await touch(cdp, 'touchMove', [end]);
    await page.evaluate(() => window.zorvane.hold(false));
    await page.waitForTimeout(100);
    await touch(cdp, 'touchEnd', []);
    await page.waitForTimeout(50);
    const p1 = (await snapshot(page)).battle.plane;
    assert.ok(Math.abs(p1.x - (p0.x + 90)) < 3, `the plane followed the whole swipe: from ${p0.x} to ${p1.x}`);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// A phone with a notch and a home bar: the game lies in the safe area between them, laid out for
// that shape, and a tap on its buttons lands where they are drawn.
test('the game keeps out of the notch and the home bar', {timeout: 90000}, async () => {
  const b = await launchPhone({width: 390, height: 844});
  try {
    const page = await b.context.newPage();
    const cdp = await b.context.newCDPSession(page);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34, left: 0, right: 0}});
    const {errors} = await openGame(b.context, url);
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    assert.deepEqual(box, [0, 47, 390, 844 - 47 - 34], 'the canvas fills the safe area');
    const menu = await toMenu(page);
    assert.equal(menu.design.h, Math.ceil(763 * 540 / 390), 'laid out for the safe area');
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the classic battle', (s) => s.scene === 'MainScene' && s.battle, 20000);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// Every page element shown over the canvas but the one-line notice (which lets taps through).
const overCanvas = (page) => page.evaluate(() => {
  const canvas = document.getElementById('canvas'), c = canvas.getBoundingClientRect();
  return [...document.body.querySelectorAll('*')].filter((e) => {
    if (e === canvas || e.id === 'notice' || e.closest('#notice')) return false;
    const style = getComputedStyle(e), r = e.getBoundingClientRect();
    return style.visibility !== 'hidden' && r.width > 0 && r.height > 0 &&
      r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom;
  }).map((e) => e.id || e.tagName);
});

test('nothing of the page lies over the game at the splash, the menu, a battle and the results', {timeout: 180000}, async () => {
  const b = await launchPhone();
  try {
    const {page, errors, cdp} = await openGame(b.context, url);
    assert.equal((await snapshot(page)).scene, 'logo');
    assert.deepEqual(await overCanvas(page), [], 'the splash');
    await toMenu(page);
    assert.deepEqual(await overCanvas(page), [], 'the menu');
    await tapButton(page, cdp, 'fight1.png');
    await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle, 20000);
    assert.deepEqual(await overCanvas(page), [], 'the battle');
    await battleToResults(page, 2);
    assert.deepEqual(await overCanvas(page), [], 'the results');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('a large tablet held sideways plays letterboxed, no notice; a phone sideways has it', {timeout: 120000}, async () => {
  for (const [screen, notice] of [[{width: 1366, height: 1024}, false], [{width: 844, height: 390}, true]]) {
    const b = await launchPhone(screen);
    try {
      const {page, errors, cdp} = await openGame(b.context, url);
      const where = `${screen.width}x${screen.height}`;
      assert.equal(await shown(page, 'upright'), notice, where);
      if (!notice) {
        await toMenu(page);
        await tapButton(page, cdp, 'fight1.png');
        await page.waitForTimeout(1500);
        const s = await waitFor(page, 'the battle', (s) => s.scene === 'MainScene' && s.battle, 20000);
        assert.equal(s.paused, false, `${where}: the battle runs`);
      }
      assert.deepEqual(errors, [], where);
    } finally {
      await b.close();
    }
  }
});

test('the loading and closed screens are whole on a 280 x 653 cover screen', {timeout: 60000}, async () => {
  const b = await launchPhone({width: 280, height: 653});
  try {
    const {page} = await openGame(b.context, url);
    const boxes = await page.evaluate(() => ['loading', 'closed', 'upright'].map((id) => {
      const screen = document.getElementById(id), was = screen.style.display;
      screen.style.display = 'flex';
      const parts = [...screen.children].map((e) => { const r = e.getBoundingClientRect(); return {id, left: r.left, right: r.right}; });
      screen.style.display = was;
      return parts;
    }).flat());
    for (const box of boxes) assert.ok(box.left >= 0 && box.right <= 280, `${box.id}: ${box.left} to ${box.right}`);
  } finally {
    await b.close();
  }
});
