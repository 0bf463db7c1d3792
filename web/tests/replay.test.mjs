// Replays in the browser: a seeded page with the autopilot plays exactly the headless driver's run;
// WATCH, RETRY and the best battles work by touch; a battle's replay saved from the page verifies
// in the headless driver, and a replay file opened on the page is watched.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {BINARY, PHONES, startServer, launchPhone, openGame, snapshot, waitFor, toMenu, tapButton, tapAt,
  battleToResults, tempDir} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// What must agree between the page and the driver at one frame.
const essence = (s) => JSON.stringify({frame: s.frame, scene: s.scene, overlays: s.overlays, design: s.design,
  gameData: s.gameData, battle: s.battle});

test('?seed=1 with the autopilot gives the headless driver\'s run, frame for frame', {timeout: 240000}, async () => {
  const b = await launchPhone(PHONES[0]);  // 360 x 640: the driver's 540 x 960 design
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    await page.evaluate(() => { window.zorvane.autoplay(true); window.zorvane.speed(16); });
    // Checkpoints from the battle's start to more than a minute (3600 frames) into it.
    const seen = [];
    for (const target of [700, 850, 1500, 2200, 2900, 3600, 4300, 5000]) {
      const s = await waitFor(page, `frame ${target}`, (s) => s.frame >= target, 120000);
      await page.evaluate(() => window.zorvane.hold(true));
      seen.push(await snapshot(page));
      await page.evaluate(() => window.zorvane.hold(false));
      assert.ok(s.frame >= target);
    }
    const battleFrames = seen.filter((s) => s.scene === 'MainScene');
    assert.ok(battleFrames.at(-1).frame - battleFrames[0].frame >= 3600, 'at least a minute of battle compared');
    for (const s of seen) {
      const out = execFileSync(BINARY, ['--headless', '--autoplay', '--seed', '1', '--frames', String(s.frame),
        '--dump', '-'], {encoding: 'utf8'});
      const driver = JSON.parse(out.trim().split('\n').at(-1));
      assert.equal(essence(s), essence(driver), `frame ${s.frame}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('WATCH, RETRY and the best battles by touch; a saved replay verifies in the driver', {timeout: 240000}, async () => {
  const dir = tempDir('replay');
  const b = await launchPhone(PHONES[0]);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?seed=7');
    await toMenu(page);
    await tapButton(page, cdp, 'fight1.png');
    const results = await battleToResults(page, 6);
    await page.waitForTimeout(600);  // the panel has grown in

    // The battle's replay kept through the page (a download where the browser shares no files) is a
    // replay the driver verifies.
    const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => window.zorvane.keepReplay())]);
    assert.match(download.suggestedFilename(), /^zorvane-classic-\d{8}-\d{6}\.zrpl$/);
    const file = path.join(dir, download.suggestedFilename());
    await download.saveAs(file);
    const verified = execFileSync(BINARY, ['--headless', '--replay', file, '--verify'], {encoding: 'utf8'});
    assert.equal(verified, `recorded: classic battle, score ${results.results.value}\n` +
                           `replayed: classic battle, score ${results.results.value}\n`);

    await tapButton(page, cdp, 'btnwatch1.png');
    let s = await waitFor(page, 'the replay', (s) => s.overlays.includes('WatchLayer'));
    assert.equal(s.scene, 'MainScene');
    await tapAt(page, cdp, s, [270, 480]);  // a tap: 2x
    await tapButton(page, cdp, 'btnreturn1.png');
    s = await waitFor(page, 'the results panel again', (s) => s.overlays.includes('GameoverLayer'));
    assert.equal(s.results.value, results.results.value);

    await tapButton(page, cdp, 'btnretry1.png');
    s = await waitFor(page, 'a new battle', (s) => s.scene === 'MainScene' && !s.overlays.includes('GameoverLayer'));
    assert.equal(s.battle.score, 0);
    await battleToResults(page, 2);
    await page.waitForTimeout(600);
    await tapButton(page, cdp, 'btnback1.png');
    await waitFor(page, 'the menu', (s) => s.scene === 'WelcomeLayer' && s.buttons.length > 0);
    await tapButton(page, cdp, 'btnbest1.png');
    s = await waitFor(page, 'the best battles', (s) => s.scene === 'BattleHistoryLayer' &&
                      s.buttons.filter((b) => b.image === 'historyrow1.png').length === 2);
    await tapButton(page, cdp, 'historyrow1.png');
    await waitFor(page, 'a best battle watched', (s) => s.overlays.includes('WatchLayer'));
    await tapButton(page, cdp, 'btnreturn1.png');
    await waitFor(page, 'the list again', (s) => s.scene === 'BattleHistoryLayer' && !s.overlays.includes('WatchLayer'));

    // A replay file opened with the file picker the game asks for is watched; a cut one is refused
    // in one line.
    const pick = async (f) => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.evaluate(() => window.Module.pickFile(''))]);
      await chooser.setFiles(f);
    };
    await pick(file);
    await waitFor(page, 'the opened replay', (s) => s.overlays.includes('WatchLayer'));
    await tapButton(page, cdp, 'btnreturn1.png');
    await waitFor(page, 'the list once more', (s) => !s.overlays.includes('WatchLayer'));
    // A battle recorded by the headless driver plays to the same result in the browser.
    execFileSync(BINARY, ['--headless', '--autoplay', '--seed', '3', '--frames', '20000', '--data-dir',
      path.join(dir, 'driver')]);
    const driverReplay = path.join(dir, 'driver', 'replay-classic.zrpl');
    const recorded = /recorded: classic battle, score (\d+)/.exec(
      execFileSync(BINARY, ['--headless', '--replay', driverReplay], {encoding: 'utf8'}))[1];
    await pick(driverReplay);
    await waitFor(page, 'the driver\'s replay', (s) => s.overlays.includes('WatchLayer'));
    await page.evaluate(() => window.zorvane.speed(16));
    await waitFor(page, 'the driver\'s replay to end', (s) => !s.overlays.includes('WatchLayer'), 120000);
    await page.evaluate(() => window.zorvane.speed(1));
    assert.equal(await page.evaluate(() => window.zorvane.watchedResult()), Number(recorded));
    // Its state checks agree with the driver's battle all the way (0: it never parted).
    assert.equal(await page.evaluate(() => window.zorvane.watchedParted()), 0);

    // Dropped on the page, a replay file is watched too.
    await page.evaluate((bytes) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], 'dropped.zrpl', {type: 'application/x-zorvane-replay'}));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
    }, [...fs.readFileSync(driverReplay)]);
    await waitFor(page, 'the dropped replay', (s) => s.overlays.includes('WatchLayer'));
    await tapButton(page, cdp, 'btnreturn1.png');
    await waitFor(page, 'back from the dropped replay', (s) => !s.overlays.includes('WatchLayer'));
    const cut = path.join(dir, 'cut.zrpl');
    fs.writeFileSync(cut, fs.readFileSync(file).subarray(0, 20));
    await pick(cut);
    await page.waitForFunction(() => /cut short/.test(document.getElementById('notice').textContent));
    // The page's limit is the game's: a file of exactly that size reaches the game, one byte more not.
    const largest = (16 << 20) + 13;
    for (const [size, says] of [[largest, /^Replay: not a Zorvane replay$/], [largest + 1, /too large/]]) {
      const big = path.join(dir, `big-${size}.zrpl`);
      fs.writeFileSync(big, '');
      fs.truncateSync(big, size);
      await page.setInputFiles('#replay-file', big);
      await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('notice').textContent),
        says.source, {timeout: 20000}).catch(() => {});
      assert.match(await page.textContent('#notice'), says, `a file of ${size} bytes`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('?day= plays the battle of that day on the seed the desktop plays it on', {timeout: 120000}, async () => {
  const b = await launchPhone(PHONES[0]);
  try {
    const {page, errors, cdp} = await openGame(b.context, url + '?day=20261225');
    await toMenu(page);
    await tapButton(page, cdp, 'btnbest1.png');
    await waitFor(page, 'the best battles', (s) => s.scene === 'BattleHistoryLayer' && s.buttons.length > 0);
    await tapButton(page, cdp, 'btnday1.png');
    await waitFor(page, 'the day\'s page', (s) => s.buttons.some((x) => x.image === 'btnplayday1.png'));
    await tapButton(page, cdp, 'btnplayday1.png');
    const s = await waitFor(page, 'the day\'s battle', (s) => s.scene === 'MainScene' && s.battle);
    const out = execFileSync(BINARY, ['--headless', '--day', '20261225', '--script', '-', '--dump', '-'], {
      encoding: 'utf8',
      input: 'wait-scene WelcomeLayer 700\ntap-button btnbest1.png\nwait-scene BattleHistoryLayer 200\nwait 40\n' +
        'tap-button btnday1.png\nwait 2\ntap-button btnplayday1.png\nwait-scene MainScene 200\ndump\n'});
    const driver = JSON.parse(out.trim().split('\n').at(-1));
    assert.equal(s.battle.day, 20261225);
    assert.equal(s.battle.seed, driver.battle.seed);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
