// What the desktop tests on the session bus share: the skip when display, installation or bus
// is missing, a private runtime folder, and the fake tray host (tray-host.py, a
// StatusNotifierWatcher in Python with GIO) with requests and answers as JSON lines.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { HANG_MS, missingPrerequisite, wait } from '../desktop_e2e/desktop-harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

/** Ends the test file with the skip status when something the desktop tests need is missing. */
export function skipWithoutSessionDesktop() {
  const skip = missingPrerequisite() ?? (process.env.DBUS_SESSION_BUS_ADDRESS ? null : 'no session bus (run under dbus-run-session)');
  if (skip) {
    console.log(`skipped: ${skip}`);
    process.exit(77);
  }
}

/**
 * The single-instance guard lives in the runtime folder: a private one keeps other runs of the
 * program (other tests) from meeting ours. Answers the folder, which the caller removes.
 */
export function usePrivateRuntimeFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  chmodSync(folder, 0o700);
  process.env.XDG_RUNTIME_DIR = folder;
  process.env.GSETTINGS_BACKEND ??= 'memory';
  return folder;
}

/** Starts the host with `python` (one that has python3-gi) and waits until it owns the watcher name. */
export async function startTrayHost(python) {
  const child = spawn(python, [join(here, 'tray-host.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  const events = [];
  lines.on('line', (line) => {
    const message = JSON.parse(line);
    if (message.event) events.push(message);
    else waiting.shift()?.(message);
  });
  const exited = new Promise((done) => child.on('exit', done));
  const deadline = Date.now() + HANG_MS;
  while (!events.some((event) => event.event === 'ready')) {
    assert.ok(Date.now() < deadline, 'the tray host owns the watcher name');
    await wait(50);
  }
  return {
    events,
    ask(request) {
      return new Promise((done) => {
        waiting.push(done);
        child.stdin.write(`${JSON.stringify(request)}\n`);
      });
    },
    async registered(pid, timeoutMs = HANG_MS) {
      const until = Date.now() + timeoutMs;
      while (Date.now() < until) {
        if (events.some((event) => event.event === 'registered' && event.pid === pid)) return;
        await wait(100);
      }
      throw new Error(`process ${pid} registered no tray item: ${JSON.stringify(events)}`);
    },
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}

