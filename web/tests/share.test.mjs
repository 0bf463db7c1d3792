// The share button: the line goes to the browser's share sheet where it has one, else to the
// clipboard.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startServer, launchPhone, openGame, toMenu, tapButton} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// A fresh game has no result in either mode: the line names none.
const LINE = "Zorvane: a shoot-'em-up to fly with one finger";

test('sharing from the menu: the share sheet, else the clipboard', {timeout: 90000}, async () => {
  // A browser with a share sheet (a stand-in that keeps what it is given), and one without.
  const withSheet = () => {
    window.sharedLines = [];
    Object.defineProperty(navigator, 'share', {value: (data) => { window.sharedLines.push(data.text); return Promise.resolve(); }});
  };
  const withoutSheet = () => { Object.defineProperty(navigator, 'share', {value: undefined}); };

  let b = await launchPhone(undefined, withSheet);
  try {
    const {page, errors, cdp} = await openGame(b.context, url);
    await toMenu(page);
    await tapButton(page, cdp, 'share1.png');
    await page.waitForFunction(() => window.sharedLines.length > 0, null, {timeout: 5000});
    assert.deepEqual(await page.evaluate(() => window.sharedLines), [LINE]);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }

  b = await launchPhone(undefined, withoutSheet);
  try {
    await b.context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const {page, errors, cdp} = await openGame(b.context, url);
    await toMenu(page);
    await tapButton(page, cdp, 'share1.png');
    let copied = '';
    for (let i = 0; i < 50 && copied !== LINE; i++) {
      copied = await page.evaluate(() => navigator.clipboard.readText());
      await page.waitForTimeout(100);
    }
    assert.equal(copied, LINE);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
