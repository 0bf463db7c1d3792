// A first visit downloads the game once: the service worker keeps the page's own copies instead of
// fetching every file again, so the server sends about one compressed copy of the build.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {BUILD, launchPhone, openGame} from './lib.mjs';
import {firstVisit, shippedBytes} from './download.mjs';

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
