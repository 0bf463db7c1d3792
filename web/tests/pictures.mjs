// The docs' pictures of the game's own file buttons in the browser: KEEP on the results panel, and
// BEST BATTLES with KEEP on each row and OPEN FILE beside BACK, on a phone and on tablets upright and
// sideways, as a player sees them (phone emulation, touch; the autopilot plays the battles).
// usage: after `make web`, `cd web && node tests/pictures.mjs [OUT_DIR]` (default ../docs; then
// optipng -o2 over them)
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {startServer, launchPhone, openGame, waitFor, toMenu, tapButton, battleToResults, storageSaved} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || path.join(here, '../../docs'));
const SCREENS = [
  {name: 'phone', width: 390, height: 844},
  {name: 'tablet', width: 820, height: 1180},
  {name: 'tablet', width: 1366, height: 1024},
];

const {server, url} = await startServer();
try {
  for (const screen of SCREENS) {
    const size = `${screen.width}x${screen.height}`;
    const b = await launchPhone({width: screen.width, height: screen.height}, null, 1);
    try {
      const {page, cdp} = await openGame(b.context, url + '?seed=3');
      await toMenu(page);
      // Two battles, so that BEST BATTLES has rows to keep.
      for (let i = 0; i < 2; i++) {
        await tapButton(page, cdp, 'fight1.png');
        await battleToResults(page, 10 + 15 * i);
        await waitFor(page, 'KEEP on the results panel', (s) => s.buttons.some((x) => x.image === 'btnkeep1.png'));
        await page.waitForTimeout(1500);  // the panel's lines have come in
        if (i === 1) await page.screenshot({path: path.join(out, `web-results-keep-${size}.png`)});
        await storageSaved(page);
        await tapButton(page, cdp, 'btnback1.png');
        await toMenu(page);
      }
      await tapButton(page, cdp, 'btnbest1.png');
      await waitFor(page, 'BEST BATTLES with OPEN FILE', (s) => s.scene === 'BattleHistoryLayer' &&
                    s.buttons.some((x) => x.image === 'btnopen1.png') && s.buttons.some((x) => x.image === 'rowkeep1.png'));
      await page.waitForTimeout(1000);
      await page.screenshot({path: path.join(out, `web-best-battles-${size}.png`)});
      console.log(`${screen.name} ${size}: done`);
    } finally {
      await b.close();
    }
  }
} finally {
  server.close();
}
