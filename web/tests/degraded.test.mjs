// A browser that lacks something: the page says so in one line and the game still runs (unseen
// without WebGL, silent without Web Audio, with a record kept only while the page is open when
// storage is refused).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startServer, launchPhone, openGame, toMenu} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

const CASES = [
  {lack: 'WebGL', line: /No WebGL/, init: () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  }},
  // IndexedDB exists but will not open (as in some private modes).
  {lack: 'storage', line: /Storage is refused/, init: () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused', 'SecurityError'); };
  }},
  {lack: 'Web Audio', line: /No Web Audio/, init: () => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }},
];

for (const c of CASES) {
  test(`without ${c.lack}: one line on screen, and the game runs`, {timeout: 60000}, async () => {
    const b = await launchPhone(undefined, c.init);
    try {
      const {page, errors} = await openGame(b.context, url);
      const menu = await toMenu(page);
      assert.ok(menu.buttons.length > 0, 'the menu is up');
      const line = await page.locator('#notice').innerText();
      assert.match(line, c.line);
      assert.equal(line.split('\n').length, 1, `one line: ${line}`);
      assert.ok(await page.locator('#notice').isVisible());
      for (const other of CASES.filter((o) => o !== c)) assert.doesNotMatch(line, other.line);
      assert.deepEqual(errors, [], 'no console errors');
    } finally {
      await b.close();
    }
  });
}

// The page at a crafted sub-path, as a server that answers any path under the page with the page
// would serve it: its script is not beside it, and the page says so instead of loading for ever.
test('at a crafted sub-path the page says it cannot load instead of hanging on Loading', {timeout: 60000}, async () => {
  const b = await launchPhone();
  try {
    const page = await b.context.newPage();
    const html = await (await fetch(url + 'index.html')).text();
    await page.route((u) => u.pathname.startsWith('/index.html/'), (route) => {
      if (route.request().isNavigationRequest()) return route.fulfill({contentType: 'text/html', body: html});
      return route.fulfill({status: 404, body: 'not found'});
    });
    await page.goto(url + 'index.html/..%2f..%2f');
    const notice = page.locator('#notice');
    await notice.waitFor({state: 'visible', timeout: 20000});
    assert.match(await notice.innerText(), /could not be loaded from this address/);
    assert.equal(await page.locator('#loading').isVisible(), false, 'the loading screen goes');
  } finally {
    await b.close();
  }
});
