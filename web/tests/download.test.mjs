// A first visit downloads the game once: the service worker keeps the page's own copies instead of
// fetching every file again, so the server sends about one compressed copy of the build.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {BUILD, launchPhone, openGame} from './lib.mjs';
import {firstVisit, shippedBytes, SLOW_LINK} from './download.mjs';

test('a first visit transfers one copy of the build', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const {sent, errors} = await firstVisit(b.context, openGame);
    const copy = await shippedBytes(BUILD);
    assert.ok(Math.abs(sent - copy) <= 0.1 * copy, `sent ${sent} bytes for a build of ${copy} bytes compressed`);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// On a slow link and a slow processor the splash is drawn while what follows it is still coming, and
// the menu follows the splash with no wait.
test('on a slow link the splash comes before the rest of the game, and the menu straight after it', {timeout: 180000}, async () => {
  const b = await launchPhone();
  try {
    const {splash, menu, errors} = await firstVisit(b.context, openGame, SLOW_LINK);
    assert.equal(splash.scene, 'logo');
    assert.equal(splash.page.restArrived, false, 'the splash is drawn before the second package is in');
    assert.equal(menu.page.restArrived, true);
    assert.equal(menu.page.waitedForRest, 0, 'the splash did not wait at its end');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
