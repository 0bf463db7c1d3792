// The installable page: its manifest, and the service worker that lets the game start with no
// network after the first visit.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {BUILD, startServer, launchPhone, openGame, toMenu, tempDir} from './lib.mjs';
import {serve} from '../serve.mjs';

// Polls an asynchronous condition in the page (waitForFunction takes a promise for a true value).
async function until(page, condition, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (!(await page.evaluate(condition))) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + condition);
    await page.waitForTimeout(200);
  }
}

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
    assert.deepEqual(manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort(),
                     ['192x192 any', '512x512 any', '512x512 maskable']);
    assert.ok(manifest.screenshots.length >= 1 && manifest.screenshots.every((s) => s.form_factor === 'narrow' && s.label));

    // The worker has cached the whole game once it is active.
    await until(page, async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    });
    await b.context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.zorvane && window.zorvane.ready(), null, {timeout: 30000});
    const menu = await toMenu(page);
    assert.ok(menu.buttons.length > 0, 'the menu is up with no network');
    // The install sheet's pictures come from the worker's cache too (they are shipped), each a
    // picture of the type and the size the manifest gives it.
    const pictures = await page.evaluate(async (list) => Promise.all(list.map(async (p) => {
      try {
        const r = await fetch(p.src);
        const bitmap = await createImageBitmap(await r.blob());
        return `${p.src} ${r.headers.get('content-type')} ${bitmap.width}x${bitmap.height}`;
      } catch (e) {
        return `${p.src} ${e}`;
      }
    })), [...manifest.icons, ...manifest.screenshots]);
    assert.deepEqual(pictures, [...manifest.icons, ...manifest.screenshots].map((p) => `${p.src} ${p.type} ${p.sizes}`));
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});

test('a new build served at the same address replaces the cached one', {timeout: 90000}, async () => {
  // A copy of the build, so that a "new build" can be made by changing its identity.
  const dir = tempDir('build');
  for (const f of fs.readdirSync(BUILD)) {
    const from = path.join(BUILD, f);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(dir, f));
  }
  const own = await serve(dir, 0, '127.0.0.1');
  const b = await launchPhone();
  try {
    const {page, errors} = await openGame(b.context, `http://127.0.0.1:${own.address().port}/`);
    const caches = () => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('zorvane-')));
    await until(page, async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    });
    const [first] = await caches();
    assert.ok(first, 'the build is cached');

    fs.writeFileSync(path.join(dir, 'build-id.js'), "self.ZORVANE_BUILD = 'a-newer-build';\n");
    await page.reload();
    await until(page, async () => {
      const keys = await caches.keys();
      return keys.includes('zorvane-a-newer-build') && keys.filter((k) => k.startsWith('zorvane-')).length === 1;
    });
    assert.deepEqual(await caches(), ['zorvane-a-newer-build'], `the old cache ${first} is gone`);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
    own.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
