// Exec to first contentful paint of the desktop program, beside a minimal program that takes the
// same road in series (starts the same stand-in, waits for its ready line, opens a WebKitGTK
// window on it with the same sandbox setting), alternating in one run. Reports the medians and
// prints the ratio last (program / minimal; the target is at most 1.10). Release build, display:
//   cmake --preset release && cmake --build --preset release
//   xvfb-run -a dbus-run-session -- node bench/desktop-first-paint.mjs [build folder] [runs]
import { join, resolve } from 'node:path';

import { startDesktop, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const build = resolve(process.argv[2] ?? 'build/release');
const runs = Number(process.argv[3] ?? 7);
const installation = join(build, 'installation');
const baseline = join(build, 'bench', 'first_paint_baseline_bench');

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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const program = [];
const minimal = [];
await execToFirstPaint(undefined);  // warm the caches once, unmeasured
for (let i = 0; i < runs; i += 1) {
  program.push(await execToFirstPaint(undefined));
  minimal.push(await execToFirstPaint(baseline));
}
console.log(`Tarnwey:  ${program.map((ms) => ms.toFixed(0)).join(', ')} ms; median ${median(program).toFixed(0)} ms`);
console.log(`minimal:  ${minimal.map((ms) => ms.toFixed(0)).join(', ')} ms; median ${median(minimal).toFixed(0)} ms`);
console.log(`ratio Tarnwey/minimal: ${(median(program) / median(minimal)).toFixed(3)}`);
