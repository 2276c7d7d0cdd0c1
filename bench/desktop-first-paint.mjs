// Start-up of the desktop program against a minimal program that takes the shortest serial road
// to a first paint (starts the same stand-in, waits for its ready line, opens a sandboxed
// WebKitGTK window on it), alternating in one run:
//   - exec to first contentful paint of the stand-in's test page, program against minimal;
//   - exec to the workspace's history rows painted (the built page on the seeded demonstration
//     workspace, signed in through the desktop's own road), against the minimal program's first
//     paint; the loading screen's first paint and the page's own timings are reported beside it.
// Reports medians and prints the two ratios last. Release build, display:
//   cmake --preset release && cmake --build --preset release
//   xvfb-run -a dbus-run-session -- node bench/desktop-first-paint.mjs [build folder] [runs]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startDesktop, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const build = resolve(process.argv[2] ?? 'build/release');
const runs = Number(process.argv[3] ?? 7);
const installation = join(build, 'installation');
const baseline = join(build, 'bench', 'first_paint_baseline_bench');
// A runtime folder of our own, so that another Tarnwey running on this machine (a test of
// another tree) never takes our start as its second instance.
process.env.XDG_RUNTIME_DIR = mkdtempSync(join(tmpdir(), 'tarnwey-bench-runtime-'));
process.on('exit', () => rmSync(process.env.XDG_RUNTIME_DIR, { recursive: true, force: true }));

async function execToFirstPaint(program) {
  const desktop = startDesktop({ from: installation, program, scenario: { desktopTestPage: 'root' } });
  try {
    const report = await waitForReport(desktop, 'bridge', 120000);
    if (typeof report.firstContentfulPaintEpochMs !== 'number') throw new Error('the page saw no first contentful paint');
    return report.firstContentfulPaintEpochMs - desktop.startedAtEpochMs;
  } finally {
    await desktop.stop();
  }
}

// The moments of one start of the program on the workspace, in ms after exec.
async function execToWorkspace() {
  const desktop = startDesktop({ from: installation, scenario: { desktopTestPage: true, desktopTestStartupProbe: true } });
  try {
    const report = await waitForReport(desktop, 'startup', 120000);
    if (typeof report.rowsPaintedEpochMs !== 'number') throw new Error(`the rows were not painted: ${JSON.stringify(report)}`);
    const since = (epochMs) => (typeof epochMs === 'number' ? epochMs - desktop.startedAtEpochMs : NaN);
    const resource = (suffix) => report.resources.filter((entry) => entry.name.endsWith(suffix)).at(-1);
    return {
      navigation: since(report.navigationStartEpochMs),
      document: since(report.documentLoadedEpochMs),
      script: since(report.probeRanEpochMs),
      loading: since(report.loadingShownEpochMs),
      signedIn: since(resource('/api/auth/desktop')?.endEpochMs),
      snapshot: since(resource('/api/bootstrap')?.endEpochMs),
      rows: since(report.rowsPaintedEpochMs),
    };
  } finally {
    await desktop.stop();
  }
}

const median = (values) => {
  const known = values.filter((value) => !Number.isNaN(value)).sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)] : NaN;
};
const list = (values) => values.map((ms) => ms.toFixed(0)).join(', ');

const program = [];
const minimal = [];
const workspace = [];
await execToFirstPaint(undefined);  // warm the caches once, unmeasured
await execToWorkspace();
for (let i = 0; i < runs; i += 1) {
  program.push(await execToFirstPaint(undefined));
  minimal.push(await execToFirstPaint(baseline));
  workspace.push(await execToWorkspace());
}
console.log(`test page, Tarnwey:  ${list(program)} ms; median ${median(program).toFixed(0)} ms`);
console.log(`test page, minimal:  ${list(minimal)} ms; median ${median(minimal).toFixed(0)} ms`);
const moments = [
  ['page load started', 'navigation'],
  ['document received', 'document'],
  ['page script runs', 'script'],
  ['loading screen painted', 'loading'],
  ['desktop signed in', 'signedIn'],
  ['snapshot received', 'snapshot'],
  ['history rows painted', 'rows'],
];
for (const [label, key] of moments) {
  const values = workspace.map((run) => run[key]);
  console.log(`workspace, ${label}: ${list(values)} ms; median ${median(values).toFixed(0)} ms`);
}
const rows = median(workspace.map((run) => run.rows));
console.log(`ratio first contentful paint Tarnwey/minimal: ${(median(program) / median(minimal)).toFixed(3)}`);
console.log(`ratio workspace rows painted Tarnwey/minimal first paint: ${(rows / median(minimal)).toFixed(3)}`);
