// An idle desktop window: the processor time of the program's process tree, by kind of process,
// over ten seconds in which nothing happens, with the seeded demonstration workspace shown (its
// start page, then a finished conversation opened through the quick-access palette). Reports the
// medians of the runs as a share of one core. Release build, display:
//   cmake --preset release && cmake --build --preset release
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/desktop-idle.mjs [build folder] [runs]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { descendantsOf, processKind, processTable, sendKeys, startDesktop, wait, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const build = resolve(process.argv[2] ?? 'build/release');
const runs = Number(process.argv[3] ?? 3);
const settleMs = 5000;
const measureMs = 10000;
const TICKS_PER_SECOND = 100;
process.env.XDG_RUNTIME_DIR = mkdtempSync(join(tmpdir(), 'tarnwey-bench-runtime-'));
process.on('exit', () => rmSync(process.env.XDG_RUNTIME_DIR, { recursive: true, force: true }));

/** Processor ticks of every process under `root` (itself included), with its kind. */
function ticks(root) {
  const table = processTable();
  const found = new Map();
  for (const pid of [root, ...descendantsOf(root)]) {
    const entry = table.get(pid);
    if (!entry) continue; // ended meanwhile
    try {
      found.set(pid, { kind: processKind(pid, root), ticks: entry.ticks });
    } catch {
      // ended before its command line was read
    }
  }
  return found;
}

/** The share of one core each kind of process used over `measureMs`. */
async function idleShare(root) {
  const before = ticks(root);
  await wait(measureMs);
  const shares = {};
  for (const [pid, { kind, ticks: now }] of ticks(root)) {
    const used = now - (before.get(pid)?.ticks ?? now);
    shares[kind] = (shares[kind] ?? 0) + used / TICKS_PER_SECOND / (measureMs / 1000);
  }
  shares.total = Object.values(shares).reduce((sum, share) => sum + share, 0);
  return shares;
}

async function oneRun() {
  const desktop = startDesktop({ from: join(build, 'installation'), scenario: { desktopTestPage: true, desktopTestStartupProbe: true } });
  try {
    const report = await waitForReport(desktop, 'startup', 120000);
    if (typeof report.rowsPaintedEpochMs !== 'number') throw new Error('the rows were not painted');
    await wait(settleMs);
    const startPage = await idleShare(desktop.pid);
    await sendKeys('^Tarnwey$', ['ctrl+k'], 'Q3', ['Return']);
    await wait(settleMs);
    const conversation = await idleShare(desktop.pid);
    return { startPage, conversation };
  } finally {
    await desktop.stop();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const samples = [];
for (let i = 0; i < runs; i += 1) samples.push(await oneRun());
const kinds = ['web process', 'shell', 'network process', 'service', 'sandbox helpers', 'total'];
for (const view of ['startPage', 'conversation']) {
  const parts = kinds.map((kind) => `${kind} ${(100 * median(samples.map((each) => each[view][kind] ?? 0))).toFixed(1)} %`);
  console.log(`idle ${view === 'startPage' ? 'start page' : 'conversation'} (share of one core, medians of ${runs}): ${parts.join(', ')}`);
}
