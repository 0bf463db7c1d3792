// The browser's own cost of a frame (steps plus drawing, from performance.now) in a busy battle,
// printed for bench/RESULTS-web.md. A measurement, not a check: no time limit is asserted.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {PHONES, startServer, launchPhone, openGame, waitFor, toMenu} from './lib.mjs';

let server, url;
before(async () => ({server, url} = await startServer()));
after(() => server.close());

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

test('frame cost in a busy battle', {timeout: 120000}, async () => {
  const b = await launchPhone(PHONES[1]);
  try {
    const {page, errors} = await openGame(b.context, url + '?seed=1');
    await toMenu(page);
    // The autopilot plays; the first 20 s of the battle go by fast, until the screen is full.
    await page.evaluate(() => { window.zorvane.autoplay(true); window.zorvane.speed(4); });
    await waitFor(page, 'a busy battle', (s) => s.scene === 'MainScene' && s.battle && s.battle.plane &&
                  s.battle.enemies1 + s.battle.enemies3 >= 8 && s.time > 30, 60000);
    await page.evaluate(() => { window.zorvane.speed(1); window.zorvane.frameCosts(); });
    await page.waitForTimeout(8000);
    const costs = await page.evaluate(() => window.zorvane.frameCosts());
    const s = JSON.parse(await page.evaluate(() => window.zorvane.snapshot()));
    assert.ok(costs.length > 100, `frames were measured (${costs.length})`);
    const sorted = [...costs].sort((x, y) => x - y);
    const battle = s.battle || {};
    console.log(`frame cost, busy classic battle, ${PHONES[1].width}x${PHONES[1].height} at 2x, ${costs.length} frames: ` +
                `median ${percentile(sorted, 0.5).toFixed(2)} ms, p99 ${percentile(sorted, 0.99).toFixed(2)} ms, ` +
                `max ${sorted[sorted.length - 1].toFixed(2)} ms (on screen now: ${battle.enemies1} small, ` +
                `${battle.enemies3} big enemies, ${battle.bullets} bullets)`);
    assert.deepEqual(errors, [], 'no console errors');
  } finally {
    await b.close();
  }
});
