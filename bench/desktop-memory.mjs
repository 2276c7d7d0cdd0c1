// Memory of the desktop program with the seeded demonstration workspace shown: the proportional
// set size (PSS, from /proc/<pid>/smaps_rollup) of its whole process tree (the shell, WebKit's web
// and network processes with their sandbox helpers, the local service), against the minimal
// program showing the same workspace page, signed in by a session cookie that it sets itself.
// Alternates in one run, measures each once the history rows are painted and a settling pause
// has passed; reports medians by kind of process and prints the ratio last (target at most 1.05).
// Release build, display:
//   cmake --preset release && cmake --build --preset release
//   xvfb-run -a dbus-run-session -- node bench/desktop-memory.mjs [build folder] [runs]
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { descendantsOf, processKind, startDesktop, wait, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const build = resolve(process.argv[2] ?? 'build/release');
const runs = Number(process.argv[3] ?? 5);
const settleMs = 3000;
const installation = join(build, 'installation');
const baseline = join(build, 'bench', 'first_paint_baseline_bench');
// A runtime folder of our own, so that another Tarnwey running on this machine (a test of
// another tree) never takes our start as its second instance.
process.env.XDG_RUNTIME_DIR = mkdtempSync(join(tmpdir(), 'tarnwey-bench-runtime-'));
process.on('exit', () => rmSync(process.env.XDG_RUNTIME_DIR, { recursive: true, force: true }));

/** PSS in MB of every process under `root` (itself included), by kind. */
function treePss(root) {
  const totals = {};
  for (const pid of [root, ...descendantsOf(root)]) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kb = Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
      const kind = processKind(pid, root);
      totals[kind] = (totals[kind] ?? 0) + kb / 1024;
    } catch {
      // a process that ended meanwhile, or a kernel thread
    }
  }
  totals.total = Object.values(totals).reduce((sum, mb) => sum + mb, 0);
  return totals;
}

async function workspaceShown(program) {
  const desktop = startDesktop({
    from: installation,
    program,
    programArguments: program ? ['--signed-in'] : [],
    scenario: { desktopTestPage: true, desktopTestStartupProbe: true },
  });
  try {
    const report = await waitForReport(desktop, 'startup', 120000);
    if (typeof report.rowsPaintedEpochMs !== 'number') throw new Error('the rows were not painted');
    await wait(settleMs);
    return treePss(desktop.pid);
  } finally {
    await desktop.stop();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const program = [];
const minimal = [];
for (let i = 0; i < runs; i += 1) {
  program.push(await workspaceShown(undefined));
  minimal.push(await workspaceShown(baseline));
}
const kinds = ['shell', 'web process', 'network process', 'sandbox helpers', 'service', 'total'];
for (const [name, samples] of [['Tarnwey', program], ['minimal', minimal]]) {
  const parts = kinds.map((kind) => `${kind} ${median(samples.map((each) => each[kind] ?? 0)).toFixed(1)}`);
  console.log(`${name} PSS (MB, medians): ${parts.join(', ')}`);
  console.log(`${name} totals: ${samples.map((each) => each.total.toFixed(1)).join(', ')} MB`);
}
console.log(`ratio PSS Tarnwey/minimal: ${(median(program.map((each) => each.total)) / median(minimal.map((each) => each.total))).toFixed(3)}`);
