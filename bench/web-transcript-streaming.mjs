// A long reply streaming into a long conversation: a 32 KB markdown reply (code blocks, tables)
// arrives in 150 "task-stream" batches, one every 50 ms, into a local task that already holds 200
// messages, against the same stream into a task of 10 messages, in one run. The five-second
// snapshot reload is held back while the reply streams (the service sends no change notices
// meanwhile); its cost is measured afterwards and reported beside.
//
// Per batch: the time from the event's arrival to the end of the next frame that shows it, and
// the page's main-thread time. Long tasks (the browser's 50 ms definition) are counted; those that
// fall inside a batch after the first are listed. Absolute times are reported, never asserted; the
// ratio of the per-batch cost at 200 messages to that at 10 is printed last.
//   npm run build:web && node bench/web-transcript-streaming.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mainThreadClock } from './page-clock.mjs';
import { LONG_CONVERSATION_TASK_ID } from '../service/seed/long-conversation.mjs';

const BATCHES = 150;
const INTERVAL_MS = 50;
const LONG_TASK_MS = 50;
const TITLE = 'Release notes, long conversation';
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

// Runs in the page before its scripts: times every "task-stream" event from its arrival to the
// end of the first frame after the page changed for it, and collects long tasks.
function instrument() {
  window.__batches = [];
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  let open = [];
  const afterFrame = (done) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now());
    channel.port2.postMessage(null);
  });
  new MutationObserver(() => {
    if (open.length === 0) return;
    const waiting = open;
    open = [];
    afterFrame((end) => {
      for (const batch of waiting) batch.end = end;
    });
  }).observe(document, { subtree: true, childList: true, characterData: true });
  const Native = window.EventSource;
  window.EventSource = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('task-stream', () => {
        const batch = { arrived: performance.now(), end: null };
        window.__batches.push(batch);
        open.push(batch);
      });
    }
  };
}

async function measure(browser, root, messages) {
  const service = await startServer({
    dataDir: join(root, `data-${messages}`),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, longConversation: { messages } },
  });
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  try {
    const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
    if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
    const page = await context.newPage();
    await page.addInitScript(instrument);
    await page.goto('/');
    // A row's name is its title followed by its origin and state.
    await page.getByRole('button', { name: `${TITLE} · ` }).click();
    await page.locator(`[data-message-id="long-${messages - 1}"]`).waitFor();
    await page.waitForTimeout(500);

    // Hold the five-second reload back while the reply streams.
    const held = [];
    await page.route('**/api/bootstrap', (route) => held.push(route));
    const busy = await mainThreadClock(page);
    const startedBusy = await busy();
    const sent = await page.request.post('/api/test/long-reply', { headers: MARK, data: { taskID: LONG_CONVERSATION_TASK_ID, batches: BATCHES, intervalMs: INTERVAL_MS } });
    if (!sent.ok()) throw new Error(`starting the stream failed: ${sent.status()}`);
    await page.waitForFunction((count) => window.__batches.length >= count && window.__batches.every((batch) => batch.end !== null), BATCHES, { timeout: 60_000, polling: 200 });
    await page.waitForTimeout(300);
    const streamBusy = (await busy()) - startedBusy;
    const { batches, longTasks } = await page.evaluate(() => ({ batches: window.__batches, longTasks: window.__longTasks }));
    const costs = batches.slice(1).map((batch) => batch.end - batch.arrived);
    const streamStart = batches[0].arrived;
    const firstEnd = batches[0].end;
    const duringStream = longTasks.filter((task) => task.start >= streamStart);
    const afterFirst = duringStream.filter((task) => task.start >= firstEnd && batches.slice(1).some((batch) => task.start < batch.end && task.start + task.duration > batch.arrived));

    // The held reloads, let go: their cost beside the stream's.
    const beforeReload = await busy();
    const answered = held.length > 0 ? page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 }) : null;
    for (const route of held) await route.continue();
    await page.unroute('**/api/bootstrap');
    if (answered) await answered;
    await page.waitForTimeout(500);
    const reloadBusy = (await busy()) - beforeReload;

    const sorted = [...costs].sort((a, b) => a - b);
    return {
      messages,
      batches: batches.length,
      mean: costs.reduce((sum, cost) => sum + cost, 0) / costs.length,
      median: sorted[Math.floor(sorted.length / 2)],
      worst: sorted.at(-1),
      mainThreadPerBatch: streamBusy / batches.length,
      longTasks: duringStream,
      longTasksAfterFirst: afterFirst,
      heldReloads: held.length,
      reloadBusy,
    };
  } finally {
    await context.close();
    await service.close();
  }
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
try {
  const long = await measure(browser, root, 200);
  const short = await measure(browser, root, 10);
  for (const run of [long, short]) {
    console.log(
      `${run.messages} messages: ${run.batches} batches; arrival to end of next frame mean ${run.mean.toFixed(1)} ms, median ${run.median.toFixed(1)} ms, worst ${run.worst.toFixed(1)} ms; `
        + `main thread ${run.mainThreadPerBatch.toFixed(2)} ms a batch; ${run.longTasks.length} long tasks while streaming `
        + `(worst ${Math.max(0, ...run.longTasks.map((task) => task.duration)).toFixed(0)} ms), ${run.longTasksAfterFirst.length} in a batch after the first; `
        + `held reloads ${run.heldReloads}, their main-thread cost once let go ${run.reloadBusy.toFixed(0)} ms`,
    );
  }
  console.log(`ratio per-batch cost 200/10 messages: ${(long.mean / Math.max(0.01, short.mean)).toFixed(2)} (target at most 1.5)`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
