// The main window fits its screen: 1280 × 840 where the screen's work area holds that, else as
// large as the work area (never below 960 × 640), so that the composer's edge and the rail's
// version stay on the screen. Each screen is an X server of its own without a window manager,
// where the work area is the whole screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { HANG_MS, missingPrerequisite, startDesktop, startScreen, topWindows, wait } from './desktop-harness.mjs';
import { drive } from './window-painting.mjs';

const skip = missingPrerequisite();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

const screens = [
  { screen: { width: 1280, height: 800 }, window: { width: 1280, height: 800 } },
  { screen: { width: 1440, height: 900 }, window: { width: 1280, height: 840 } },
];

describe('the main window opens at the size its screen holds', () => {
  for (const { screen, window: expected } of screens) {
    test(`on a screen of ${screen.width} × ${screen.height}: ${expected.width} × ${expected.height}`, async () => {
      const own = await startScreen(screen.width, screen.height);
      let desktop;
      try {
        desktop = startDesktop({ scenario: { desktopTestPage: true, desktopTestDriver: true }, env: { DISPLAY: own.display } });
        let window;
        for (const deadline = Date.now() + HANG_MS; !(window = topWindows(own.display).find((shown) => shown.name === 'Tarnwey' && shown.mapped)); await wait(200)) {
          if (Date.now() > deadline) throw new Error(`the main window did not show: ${JSON.stringify(topWindows(own.display))}`);
        }
        assert.deepEqual({ width: window.width, height: window.height }, expected);
        const hints = execFileSync('xprop', ['-display', own.display, '-id', window.id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
        assert.match(hints, /minimum size: 960 by 640/);

        // The page fills the window it has: the rail's version and the composer's lower edge are
        // on the screen.
        for (const selector of ['.rail-version', '.conversation-composer']) {
          const { bottom } = await drive(desktop, { action: 'locate', selector });
          assert.ok(bottom <= screen.height, `${selector} ends at ${bottom}`);
        }
      } finally {
        await desktop?.stop();
        await own.stop();
      }
    });
  }
});
