// The installable page: its manifest, and the service worker that lets the game start with no
// network after the first visit.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startServer, launchPhone, openGame, toMenu} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

test('the manifest, and a second visit with no network starts the game', {timeout: 90000}, async () => {
  const b = await launchPhone();
  try {
    const {page, errors} = await openGame(b.context, url);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.name, 'Zorvane');
    assert.equal(manifest.orientation, 'portrait');
    assert.equal(manifest.display, 'fullscreen');
    assert.deepEqual(manifest.icons.map((i) => i.sizes).sort(), ['192x192', '512x512']);

    // The worker has cached the whole game once it is active.
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r && r.active && r.active.state === 'activated';
    }, null, {timeout: 30000, polling: 200});
    await b.context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
    const menu = await toMenu(page);
    assert.ok(menu.buttons.length > 0, 'the menu is up with no network');
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});
