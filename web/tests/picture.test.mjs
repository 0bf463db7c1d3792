// The browser draws what the headless driver draws: the menu at one frame, held still in the
// browser, against the driver's PNG of the same frame. Text is rasterised by different engines
// (the browser's canvas, SDL_ttf) from the same font file, and the browser's canvas has twice the
// pixels, so the comparison allows a small difference.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {BINARY, PHONES, startServer, launchPhone, openGame, snapshot, toMenu, tempDir} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

// Both pictures scaled to w x h in the browser; the mean difference per channel (0-255) and the
// share of pixels that differ by more than a quarter in some channel.
async function compare(page, a, b, w, h) {
  return page.evaluate(async ({a, b, w, h}) => {
    const pixels = async (png) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0, w, h);
      return ctx.getImageData(0, 0, w, h).data;
    };
    const pa = await pixels(a), pb = await pixels(b);
    let sum = 0, far = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(pa[i + k] - pb[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 64) far++;
    }
    return {mean: sum / (w * h * 3), far: far / (w * h)};
  }, {a, b, w, h});
}

test('the menu in the browser matches the headless frame of the same moment', {timeout: 90000}, async () => {
  const dir = tempDir('picture');
  const b = await launchPhone(PHONES[0]);
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    await toMenu(page);
    await page.waitForTimeout(1500);  // the menu's fade-in is over
    await page.evaluate(() => window.zorvane.hold(true));
    const s = await snapshot(page);
    await page.waitForTimeout(200);  // a frame drawn while held
    const webPng = await page.locator('#canvas').screenshot();
    if (process.env.ZORVANE_KEEP) fs.writeFileSync(process.env.ZORVANE_KEEP, webPng);
    const web = webPng.toString('base64');

    const png = path.join(dir, 'frame.png');
    const headlessFrame = (frames) => {
      execFileSync(BINARY, ['--headless', '--seed', '1', '--frames', String(frames), '--screenshot', png],
                   {timeout: 30000, stdio: ['ignore', 'ignore', 'inherit']});
      return fs.readFileSync(png).toString('base64');
    };
    const headless = headlessFrame(s.frame);
    if (process.env.ZORVANE_KEEP) fs.copyFileSync(png, process.env.ZORVANE_KEEP + '.headless.png');

    const d = await compare(page, web, headless, s.design.w, s.design.h);
    console.log(`menu at frame ${s.frame}: mean difference ${d.mean.toFixed(2)} of 255, ` +
                `${(100 * d.far).toFixed(2)}% of pixels far apart`);
    assert.ok(d.mean < 6 && d.far < 0.05, `the pictures differ: ${JSON.stringify(d)}`);
    // The measure tells moments apart: the splash is far from the menu.
    const splash = await compare(page, web, headlessFrame(60), s.design.w, s.design.h);
    assert.ok(splash.mean > 4 * d.mean && splash.far > 0.2, `the splash passes for the menu: ${JSON.stringify(splash)}`);

    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('the picture comes back after the browser takes the WebGL context away and returns it', {timeout: 90000}, async () => {
  const b = await launchPhone(PHONES[0]);
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    await toMenu(page);
    await page.waitForTimeout(1500);
    await page.evaluate(() => window.zorvane.hold(true));
    const before = (await page.locator('#canvas').screenshot()).toString('base64');
    const s = await snapshot(page);
    await page.evaluate(() => {
      // The page's own context (getContext hands back the one the game made).
      window.lose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      window.lose.loseContext();
    });
    await page.waitForTimeout(300);
    await page.evaluate(() => window.lose.restoreContext());
    await page.waitForTimeout(500);
    const after = (await page.locator('#canvas').screenshot()).toString('base64');
    const d = await compare(page, before, after, s.design.w, s.design.h);
    assert.ok(d.mean < 1 && d.far < 0.001, `the menu is drawn again: ${JSON.stringify(d)}`);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});
