// A first visit downloads the game once: the service worker keeps the page's own copies instead of
// fetching every file again, so the server sends about one compressed copy of the build. The splash
// needs only the first package: what follows it comes while it runs.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {BUILD, launchPhone, waitFor} from './lib.mjs';
import {firstVisit, openUntilRunning, shippedBytes, SLOW_LINK, visitServer, workerActive} from './download.mjs';

test('a first visit transfers one copy of the build', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const {sent, errors} = await firstVisit(b.context);
    const copy = await shippedBytes(BUILD);
    assert.ok(Math.abs(sent - copy) <= 0.1 * copy, `sent ${sent} bytes for a build of ${copy} bytes compressed`);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// The second package held back by the server: the splash is drawn all the same; at its end it waits
// (the loading screen) until the package is in, then the menu comes, and only then does the page
// keep the game for offline play.
test('the splash runs without the second package and waits at its end until it is in', {timeout: 120000}, async () => {
  const b = await launchPhone();
  const visit = await visitServer(BUILD, {holdRest: true});
  try {
    const {page, first, errors} = await openUntilRunning(b.context, visit.url, 30000);
    assert.ok(first, 'the game runs while the second package is held back');
    assert.equal(first.scene, 'logo');
    assert.equal(first.page.restArrived, false);
    await page.evaluate(() => window.zorvane.speed(10));
    const waiting = await waitFor(page, 'the splash waiting at its end', (s) => s.page.waitedForRest > 0);
    assert.equal(waiting.scene, 'logo');
    assert.ok(visit.held() > 0, 'the page asked for the second package');
    assert.equal(await page.isVisible('#loading'), true, 'the loading screen shows while the splash waits');
    assert.equal(await workerActive(page), false, 'nothing is kept for offline play before the game is whole');
    visit.release();
    const menu = await waitFor(page, 'the menu', (s) => s.scene === 'WelcomeLayer' && s.buttons.length > 0);
    assert.equal(menu.page.restArrived, true);
    assert.equal(await page.isVisible('#loading'), false);
    assert.deepEqual(errors, []);
  } finally {
    visit.close();
    await b.close();
  }
});

// On a slow link and a slow processor the splash is drawn while what follows it is still coming, and
// the menu follows the splash with no wait.
test('on a slow link the splash comes before the rest of the game, and the menu straight after it', {timeout: 180000}, async () => {
  const b = await launchPhone();
  try {
    const {splash, menu, errors} = await firstVisit(b.context, {throttle: SLOW_LINK, worker: false});
    assert.ok(splash, 'the game ran');
    assert.equal(splash.scene, 'logo');
    assert.equal(splash.page.restArrived, false, 'the splash is drawn before the second package is in');
    assert.equal(menu.page.restArrived, true);
    assert.equal(menu.page.waitedForRest, 0, 'the splash did not wait at its end');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
