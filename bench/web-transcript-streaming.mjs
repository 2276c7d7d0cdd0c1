// A long reply streaming into a long conversation: a 32 KB markdown reply (code blocks, tables)
// arrives in 150 "task-stream" batches, one every 50 ms, into a local task that already holds 200
// messages, against the same stream into a task of 10 messages and one of 1,000, in one run. The
// five-second snapshot reload is held back while the reply streams (the service sends no change
// notices meanwhile); its cost is measured afterwards and reported beside.
//
// Per batch: the time from the event's arrival to the end of the next frame that shows it, and
// the page's main-thread time. Long tasks (the browser's 50 ms definition) are counted; those that
// fall inside a batch after the first are listed. Absolute times are reported, never asserted; the
// ratios of the figures a batch at 200 and at 1,000 messages to those at 10 are printed last.
//
// Then replies of 300 KB and 1 MB of mixed markdown (headings, paragraphs, lists, fences, tables,
// quotes), each in 1,500 deltas one every 20 ms, into the task of 200 messages, with the page as
// it runs (the five-second reload not held) and the composer clicked every 300 ms: the page's
// main-thread time per delta over the first 100 deltas and over the last 100 (with what the page
// still did for them after the stream ended), their ratio; how long after the service sent it each
// delta was on screen (the end of the first frame after the page changed for an update that
// brought it or a newer version), and the share shown within two frames (33 ms); long tasks while
// streaming; how long the clicks waited for the page's thread. Last, the 300 KB reply again, below a
// reply of 600 KB streamed and drawn before it (in 300 deltas): what a finished long reply above
// costs the deltas of the next.
//   npm run build:web && node bench/web-transcript-streaming.mjs [dist directory] [--long-only]
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import {
  clickingComposer,
  heldStreamLine,
  instrumentTaskStream,
  launchBenchBrowser,
  mainThreadClock,
  measureStreamInto,
  recordStreamSends,
  signedInPage,
  startLongReply,
} from './page-clock.mjs';
import { LONG_CONVERSATION_TASK_ID } from '../service/seed/long-conversation.mjs';

const BATCHES = 150;
const INTERVAL_MS = 50;
const TITLE = 'Release notes, long conversation';
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const args = process.argv.slice(2);
const distDir = resolve(args.find((arg) => !arg.startsWith('--')) ?? join(import.meta.dirname, '..', 'dist'));
const longOnly = args.includes('--long-only');
const LONG_DELTAS = 1_500;
const LONG_INTERVAL_MS = 20;
const TWO_FRAMES_MS = 2000 / 60;
// The reply streamed before the measured one, where there is one: fewer deltas, the same pace.
const EARLIER_DELTAS = 300;

async function measure(browser, root, messages) {
  const service = await startServer({
    dataDir: join(root, `data-${messages}`),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, longConversation: { messages } },
  });
  const run = await measureStreamInto(browser, service, owner, BATCHES, {
    // A row's name is its title followed by its origin and state.
    open: async (page) => {
      await page.getByRole('button', { name: `${TITLE} · ` }).click();
      await page.locator(`[data-message-id="long-${messages - 1}"]`).waitFor();
    },
    start: (page) => startLongReply(page, LONG_CONVERSATION_TASK_ID, BATCHES, INTERVAL_MS),
  });
  return { messages, ...run };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))] ?? 0;

/**
 * Until the newest version the service has sent of the streamed reply is on screen once it has sent
 * the last one, or, when the service gave up on a stream the page did not read fast enough (its
 * events meanwhile are lost; the page reconnects and reloads), until it has sent the last one and no
 * update came for three seconds.
 */
async function untilStreamShown(page, sends) {
  // The stand-in cuts the reply into even pieces, so its last delta may come a little before the last batch.
  const sentAll = () => sends.sent.size > 0 && performance.timeOrigin + performance.now() - Math.max(...sends.sent.values()) > 1_000;
  for (const deadline = Date.now() + 600_000; Date.now() < deadline; await page.waitForTimeout(500)) {
    const last = Math.max(...sends.sent.keys());
    const state = await page.evaluate((count) => {
      const batches = window.__batches;
      return {
        shown: batches.every((batch) => batch.end !== null) && batches.some((batch) => batch.versions.some((version) => version >= count)),
        quiet: performance.now() - (batches.at(-1)?.arrived ?? 0),
      };
    }, last);
    if (sentAll() && (state.shown || state.quiet > 3_000)) return;
  }
}

async function measureLong(browser, root, replyBytes, earlierBytes = 0) {
  const service = await startServer({
    dataDir: join(root, `data-long-${replyBytes}-${earlierBytes}`),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, longConversation: { messages: 200 } },
  });
  let context;
  const samples = new Map();
  let busy = async () => 0;
  const marks = new Set([1, 101, LONG_DELTAS - 100]);
  const sends = await recordStreamSends(LONG_CONVERSATION_TASK_ID, (version) => {
    if (marks.has(version)) samples.set(version, busy());
  });
  const load = loadavg()[0];
  try {
    const opened = await signedInPage(browser, service, owner);
    context = opened.context;
    const page = opened.page;
    await page.addInitScript(instrumentTaskStream);
    await page.goto('/');
    await page.getByRole('button', { name: `${TITLE} · ` }).click();
    await page.locator('[data-message-id="long-199"]').waitFor();
    await page.waitForTimeout(500);
    if (earlierBytes > 0) {
      // A reply streamed and drawn before: the measured one streams below it. Its versions are
      // counted anew, so what the page and the service noted of the earlier one is forgotten.
      await startLongReply(page, LONG_CONVERSATION_TASK_ID, EARLIER_DELTAS, LONG_INTERVAL_MS, earlierBytes);
      await untilStreamShown(page, sends);
      await page.waitForTimeout(2_000);
      sends.sent.clear();
      samples.clear();
      await page.evaluate(() => {
        window.__batches = [];
      });
    }
    busy = await mainThreadClock(page);
    const streamStart = await page.evaluate(() => performance.now());
    const stopClicking = clickingComposer(page);
    await startLongReply(page, LONG_CONVERSATION_TASK_ID, LONG_DELTAS, LONG_INTERVAL_MS, replyBytes);
    // The last 100 deltas count what the page still did for them once the stream ended.
    await untilStreamShown(page, sends);
    const ended = await busy();
    const delays = await stopClicking();
    const { batches, longTasks, origin } = await page.evaluate(() => ({ batches: window.__batches, longTasks: window.__longTasks, origin: performance.timeOrigin }));
    // Each version is on screen with the first update that brought it or a newer one.
    const shown = new Map();
    for (const batch of batches.filter((each) => each.end !== null)) {
      const newest = Math.max(...batch.versions);
      for (let version = newest; version >= 1 && !shown.has(version); version -= 1) shown.set(version, origin + batch.end);
    }
    const latencies = [...sends.sent].filter(([version]) => version >= 1).map(([version, at]) => (shown.get(version) ?? Infinity) - at);
    const lost = latencies.filter((latency) => latency === Infinity).length;
    const first = ((await samples.get(101)) - (await samples.get(1))) / 100;
    const last = (ended - (await samples.get(LONG_DELTAS - 100))) / 100;
    const tasks = longTasks.filter((task) => task.start >= streamStart).map((task) => task.duration);
    return {
      replyBytes, earlierBytes, load, loadAfter: loadavg()[0], updates: batches.length, first, last,
      withinTwoFrames: latencies.filter((latency) => latency <= TWO_FRAMES_MS).length / latencies.length,
      latencyMedian: median(latencies), latency95: percentile(latencies, 0.95), latencyWorst: Math.max(0, ...latencies.filter((latency) => latency < Infinity)), lost,
      tasks, delays,
    };
  } finally {
    sends.stop();
    await context?.close();
    await service.close();
  }
}

const sizeText = (bytes) => (bytes >= 1_000_000 ? `${(bytes / 1_000_000).toFixed(0)} MB` : `${(bytes / 1000).toFixed(0)} KB`);

function longLine(run) {
  const below = run.earlierBytes > 0 ? ` below a reply of ${sizeText(run.earlierBytes)} streamed before` : '';
  return `${sizeText(run.replyBytes)}${below} in ${LONG_DELTAS} deltas every ${LONG_INTERVAL_MS} ms (load ${run.load.toFixed(1)}→${run.loadAfter.toFixed(1)}): main thread ${run.first.toFixed(2)} ms a delta over the first 100, `
    + `${run.last.toFixed(2)} over the last 100, ratio ${(run.last / Math.max(0.01, run.first)).toFixed(2)} (targets at most 8 ms and 1.5); ${run.updates} updates drawn; `
    + `shown ${run.latencyMedian.toFixed(0)} ms after it was sent (median; 95th percentile ${run.latency95.toFixed(0)}, worst ${run.latencyWorst.toFixed(0)}), `
    + `${(run.withinTwoFrames * 100).toFixed(0)}% within two frames, ${run.lost} never came by the stream (dropped by the service while the page read too slowly); ${run.tasks.length} long tasks while streaming (worst ${Math.max(0, ...run.tasks).toFixed(0)} ms); `
    + `${run.delays.length} clicks waited median ${median(run.delays).toFixed(0)} ms, most ${Math.max(0, ...run.delays).toFixed(0)} ms`;
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  if (!longOnly) {
    const long = await measure(browser, root, 200);
    const short = await measure(browser, root, 10);
    const longest = await measure(browser, root, 1000);
    for (const run of [long, short, longest]) console.log(heldStreamLine(`${run.messages} messages`, run));
    // Against 10 messages: the arrival to the end of the frame (the target) and the page's main-thread time a batch.
    const ratios = (run) =>
      `arrival to frame ${(run.mean / Math.max(0.01, short.mean)).toFixed(2)}, main thread ${(run.mainThreadPerBatch / Math.max(0.01, short.mainThreadPerBatch)).toFixed(2)}`;
    console.log(`ratio per batch 200/10 messages: ${ratios(long)} (target at most 1.5)`);
    console.log(`ratio per batch 1,000/10 messages: ${ratios(longest)}`);
  }
  for (const [bytes, earlier] of [[300_000, 0], [1_000_000, 0], [300_000, 600_000]]) console.log(longLine(await measureLong(browser, root, bytes, earlier)));
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
