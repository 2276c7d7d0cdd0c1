// Start-up as a person sees it: the X display is captured every 50 ms while the desktop program
// starts on the seeded demonstration workspace, and the frames tell when the window mapped, when
// the loading screen was first drawn and when the history rows became visible, each in ms after
// exec. The program starts in its light and its dark theme, alternating with the minimal program
// (the same stand-in and the same built page in a bare WebKitGTK window, signed in the way the
// desktop signs in). Reports medians and prints the loading screen's distance from the map last.
// Release build, a display of its own:
//   cmake --preset release && cmake --build --preset release
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/desktop-first-frames.mjs [build folder] [runs]
// With FRAMES_DUMP=<folder> every frame is also written there as a PPM picture, named by the start's
// number and its ms after exec, to see what the figures were read from; with FRAMES_MARKS=1 each
// start also prints the page's own marks beside the frames' (document, scripts and stylesheet
// loaded, loading screen painted), each in ms after exec.
import { spawn } from 'node:child_process';
import { closeSync, fstatSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startDesktop, wait, waitForReport } from '../tests/desktop_e2e/desktop-harness.mjs';

const build = resolve(process.argv[2] ?? 'build/release');
const runs = Number(process.argv[3] ?? 7);
const installation = join(build, 'installation');
const baseline = join(build, 'bench', 'first_paint_baseline_bench');
const capture = join(build, 'bench', 'display_capture_bench');
const FRAME_MS = 50;
const SCALE = 4;
// After the page reports its rows painted the screen may take a while to show them on a loaded
// machine: the capture goes on until the history list has stayed the same for this long (the
// settled screen, which the earlier frames are compared with), within the bound below.
const STILL_MS = 500;
const SETTLE_BOUND_MS = 60000;
const scratch = mkdtempSync(join(tmpdir(), 'tarnwey-first-frames-'));
// A runtime folder of our own, so that another Tarnwey running on this machine never takes our
// start as its second instance.
process.env.XDG_RUNTIME_DIR = join(scratch, 'runtime');
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

/** Starts the capture; resolves once it is taking frames. `stop()` ends it and gives the frames. */
async function startCapture(file) {
  const child = spawn(capture, [file, String(FRAME_MS), String(SCALE)], { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise((done, fail) => {
    child.once('error', fail);
    child.once('exit', (code) => fail(new Error(`the capture ended at once (${code})`)));
    child.stdout.once('data', done);
  });
  return {
    async stop() {
      const exited = new Promise((done) => child.once('exit', done));
      child.stdin.end();
      await exited;
      return readFrames(file);
    },
  };
}

function readFrames(file) {
  return framesIn(readFileSync(file));
}

function framesIn(bytes) {
  const frames = [];
  for (let at = 0; at + 16 <= bytes.length; ) {
    const takenAtEpochMs = Number(bytes.readBigInt64LE(at));
    const width = bytes.readUInt32LE(at + 8);
    const height = bytes.readUInt32LE(at + 12);
    const size = width * height * 3;
    if (at + 16 + size > bytes.length) break;
    frames.push({ takenAtEpochMs, width, height, pixels: bytes.subarray(at + 16, at + 16 + size) });
    at += 16 + size;
  }
  return frames;
}

const TOLERANCE = 24;
const same = (a, i, b, j) =>
  Math.abs(a[i] - b[j]) <= TOLERANCE && Math.abs(a[i + 1] - b[j + 1]) <= TOLERANCE && Math.abs(a[i + 2] - b[j + 2]) <= TOLERANCE;

/** The box of pixels in which `frame` differs from `background`, or null. */
function changedBox(frame, background) {
  let left = Infinity, top = Infinity, right = -1, bottom = -1, count = 0;
  for (let y = 0; y < frame.height; y += 1) {
    for (let x = 0; x < frame.width; x += 1) {
      const i = (y * frame.width + x) * 3;
      if (same(frame.pixels, i, background.pixels, i)) continue;
      count += 1;
      left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
  }
  // A window, not a stray pixel: at least a hundredth of the screen.
  return count * 100 >= frame.width * frame.height ? { left, top, right, bottom } : null;
}

function* pixelsOf(frame, box) {
  for (let y = box.top; y <= box.bottom; y += 1) for (let x = box.left; x <= box.right; x += 1) yield (y * frame.width + x) * 3;
}

/** The colour most of the box wears (the window's own, or the area's background). */
function dominant(frame, box) {
  const counts = new Map();
  for (const i of pixelsOf(frame, box)) {
    const key = (frame.pixels[i] << 16) | (frame.pixels[i + 1] << 8) | frame.pixels[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const [key] = [...counts].reduce((best, entry) => (entry[1] > best[1] ? entry : best));
  return Buffer.from([key >> 16, (key >> 8) & 255, key & 255]);
}

/** The pixels of the box that are drawn on its background ("ink"). */
function inkOf(frame, box, background = dominant(frame, box)) {
  return [...pixelsOf(frame, box)].filter((i) => !same(frame.pixels, i, background, 0));
}

/** Where the history list is drawn: the left quarter of the window below its header. */
function historyListOf(window) {
  const width = window.right - window.left + 1;
  const height = window.bottom - window.top + 1;
  return {
    left: window.left,
    right: window.left + Math.floor(width / 4),
    top: window.top + Math.floor(height * 0.25),
    bottom: window.top + Math.floor(height * 0.9),
  };
}

/** The last frame written to `file` so far, or null. */
function lastFrame(file) {
  const descriptor = openSync(file, 'r');
  try {
    const { size } = fstatSync(descriptor);
    const header = Buffer.alloc(16);
    if (readSync(descriptor, header, 0, 16, 0) < 16) return null;
    const frameBytes = 16 + header.readUInt32LE(8) * header.readUInt32LE(12) * 3;
    const count = Math.floor(size / frameBytes);
    if (count === 0) return null;
    const bytes = Buffer.alloc(frameBytes);
    readSync(descriptor, bytes, 0, frameBytes, (count - 1) * frameBytes);
    return framesIn(bytes)[0];
  } finally {
    closeSync(descriptor);
  }
}

/** Resolves once the screen's history list shows rows and has stayed the same for STILL_MS. */
async function screenSettled(file, background) {
  const deadline = Date.now() + SETTLE_BOUND_MS;
  let still = null;
  while (Date.now() < deadline) {
    const frame = lastFrame(file);
    const window = frame && changedBox(frame, background);
    if (window) {
      const list = historyListOf(window);
      const ink = inkOf(frame, list);
      const unchanged = still && still.frame !== frame && ink.length === still.ink.length && ink.every((i) => same(frame.pixels, i, still.frame.pixels, i));
      if (ink.length < 100 || !unchanged) still = { frame, ink, since: frame.takenAtEpochMs };
      else if (frame.takenAtEpochMs - still.since >= STILL_MS) return;
    }
    await wait(FRAME_MS);
  }
  throw new Error(`the screen did not settle with rows within ${SETTLE_BOUND_MS} ms`);
}

/**
 * The moments of one start, in ms after exec, read from its frames: the window mapped (the first
 * frame that differs from the empty screen), the loading screen drawn (the first with anything
 * drawn on the window's own colour) and the rows visible (the first whose history list has at
 * least half as much drawn on it as the settled screen's).
 */
function momentsOf(frames, execAtEpochMs) {
  const background = frames[0];
  const settled = frames.at(-1);
  const window = changedBox(settled, background);
  if (!window) throw new Error('no window on the screen');
  const since = (frame) => (frame ? frame.takenAtEpochMs - execAtEpochMs : NaN);
  const mapped = frames.find((frame) => changedBox(frame, background));
  const windowColour = mapped ? dominant(mapped, window) : null;
  // The page's first drawing on the window (its loading screen): a few hundred pixels at least.
  const drawn = frames.find((frame) => frame.takenAtEpochMs >= mapped.takenAtEpochMs && inkOf(frame, window, windowColour).length >= 200);
  const list = historyListOf(window);
  // Counted, not matched pixel for pixel: the rows' text may still take its web font after it shows.
  const rowsInk = inkOf(settled, list).length;
  const showsRows = (frame) => inkOf(frame, list).length >= rowsInk / 2;
  const rows = frames.find((frame) => frame.takenAtEpochMs >= mapped.takenAtEpochMs && showsRows(frame));
  return {
    mapped: since(mapped),
    loading: since(drawn),
    rows: since(rows),
    colour: windowColour ? `#${windowColour.toString('hex')}` : '?',
  };
}

/** The page's own marks of one start, in ms after exec, beside what the frames showed. */
function pageMarks(report, execAtEpochMs, moments) {
  const at = (epochMs) => (typeof epochMs === 'number' ? Math.round(epochMs - execAtEpochMs) : null);
  const resources = Object.fromEntries((report.resources ?? []).filter((entry) => /\.(css|js)$/.test(entry.name) && /index-/.test(entry.name))
    .map((entry) => [entry.name.replace(/^.*\/(index)-[^.]+\./, '$1.'), [at(entry.startEpochMs), at(entry.endEpochMs)]]));
  return {
    mapped: moments.mapped, loadingFrame: moments.loading, document: at(report.navigationStartEpochMs), documentLoaded: at(report.documentLoadedEpochMs),
    probeRan: at(report.probeRanEpochMs), loadingInDocument: at(report.loadingShownInDocumentEpochMs), loadingPainted: at(report.loadingShownEpochMs), firstContentfulPaint: at(report.firstContentfulPaintEpochMs), ...resources,
  };
}

let startCount = 0;

async function oneStart(label, options) {
  startCount += 1;
  const file = join(scratch, `${label}.frames`);
  const frames = await startCapture(file);
  // The empty screen, before anything starts.
  let background = null;
  for (const deadline = Date.now() + 10000; !background && Date.now() < deadline; ) {
    await wait(FRAME_MS);
    background = lastFrame(file);
  }
  if (!background) throw new Error('the capture took no frame');
  const desktop = startDesktop({ from: installation, scenario: { desktopTestPage: true, desktopTestStartupProbe: true }, ...options });
  try {
    const report = await waitForReport(desktop, 'startup', 120000);
    if (typeof report.rowsPaintedEpochMs !== 'number') throw new Error(`the rows were not painted: ${JSON.stringify(report)}`);
    await screenSettled(file, background);
    const taken = await frames.stop();
    if (process.env.FRAMES_DUMP) {
      for (const frame of taken) {
        const name = `${process.env.FRAMES_DUMP}/${label}-${startCount}-${String(frame.takenAtEpochMs - desktop.startedAtEpochMs).padStart(6, '0')}.ppm`;
        writeFileSync(name, Buffer.concat([Buffer.from(`P6 ${frame.width} ${frame.height} 255\n`), frame.pixels]));
      }
    }
    const moments = { ...momentsOf(taken, desktop.startedAtEpochMs), reported: report.rowsPaintedEpochMs - desktop.startedAtEpochMs };
    if (process.env.FRAMES_MARKS) console.log(label, JSON.stringify(pageMarks(report, desktop.startedAtEpochMs, moments)));
    return moments;
  } finally {
    await desktop.stop();
    rmSync(file, { force: true });
  }
}

const kinds = [
  ['Tarnwey, light', { seed: { 'ui-theme.txt': 'light' } }],
  ['Tarnwey, dark', { seed: { 'ui-theme.txt': 'dark' } }],
  ['minimal', { program: baseline, programArguments: ['--signed-in'] }],
];

const median = (values) => {
  const known = values.filter((value) => !Number.isNaN(value)).sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)] : NaN;
};
const list = (values) => values.map((ms) => ms.toFixed(0)).join(', ');

await oneStart('warm-up', kinds[0][1]);
const results = new Map(kinds.map(([label]) => [label, []]));
for (let i = 0; i < runs; i += 1) {
  for (const [label, options] of kinds) results.get(label).push(await oneStart(label, options));
}
for (const [label, starts] of results) {
  console.log(`${label} (window colour ${starts[0].colour}):`);
  for (const [moment, key] of [['window mapped', 'mapped'], ['loading screen drawn', 'loading'], ['rows visible', 'rows'], ['rows painted (page mark)', 'reported']]) {
    const values = starts.map((start) => start[key]);
    console.log(`  ${moment}: ${list(values)} ms; median ${median(values).toFixed(0)} ms`);
  }
}
const minimalRows = median(results.get('minimal').map((start) => start.rows));
for (const [label] of kinds.slice(0, 2)) {
  const starts = results.get(label);
  const gap = median(starts.map((start) => start.loading - start.mapped));
  console.log(`${label}: loading screen ${gap.toFixed(0)} ms after the window mapped (target 150); rows visible ${(median(starts.map((start) => start.rows)) / minimalRows).toFixed(3)}× the minimal program's`);
}
