// What the notification suites share: dunst on the suite's own session bus, driven through
// dunstctl, and waiting on something observable with a deadline.
import { execFileSync, spawn } from 'node:child_process';

import { HANG_MS, wait } from '../desktop_e2e/desktop-harness.mjs';

/**
 * `check()`'s first truthy answer; fails once `timeoutMs` has passed without one, saying what
 * `seen()` reports then.
 */
export async function until(what, check, timeoutMs = HANG_MS, seen = () => '') {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what} ${seen()}`.trim());
    await wait(100);
  }
}

/** dunstctl's output, or null when it failed (no dunst on the bus). */
export function dunstctl(...args) {
  try {
    return execFileSync('dunstctl', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 5000 }).trim();
  } catch {
    return null;
  }
}

/** dunst on the session bus with no popup and no history: the one already there, or ours (the tests' bus starts none on demand). */
export async function startDunst() {
  let stop = async () => {};
  if (dunstctl('count', 'displayed') === null) {
    const child = spawn('dunst', [], { stdio: 'ignore' });
    const exited = new Promise((done) => child.on('exit', done));
    await until('dunst answers', () => dunstctl('count', 'displayed') !== null);
    stop = async () => {
      child.kill('SIGTERM');
      await exited;
    };
  }
  dunstctl('close-all');
  dunstctl('history-clear');
  return { stop };
}

/** The popups on screen and those waiting for room. */
export const shownAndWaiting = () => Number(dunstctl('count', 'displayed')) + Number(dunstctl('count', 'waiting'));
