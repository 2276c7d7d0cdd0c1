// What the page benchmarks share: Debian's Chromium launched the same way, the main-thread clock
// of a page from Chromium's own task accounting, the long tasks it reports, and the mean.
import { writeFileSync } from 'node:fs';

import { chromium } from 'playwright-core';

/** Debian's Chromium, without the background work that would add to the page's figures. */
export function launchBenchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

/** Main-thread busy time of the page so far, in milliseconds. */
export async function mainThreadClock(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  return async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((metric) => metric.name === 'TaskDuration').value * 1000;
  };
}

/** The mean of some measurements; 0 for none. */
export const mean = (values) => values.reduce((sum, value) => sum + value, 0) / Math.max(1, values.length);

/** Collects long tasks from now on; `take()` gives their durations so far. */
export async function watchLongTasks(page) {
  await page.evaluate(() => {
    window.__longTasks = [];
    window.__observer?.disconnect();
    window.__observer = new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration)));
    window.__observer.observe({ type: 'longtask' });
  });
  return {
    async take() {
      // Long tasks are reported after they end; give the last one time to arrive.
      await page.waitForTimeout(300);
      return page.evaluate(() => window.__longTasks);
    },
  };
}

/**
 * Lets the held snapshot reloads go, then measures the main-thread time of one whole five-second
 * reload and of one change notice's reload. `release` lets the held requests continue.
 */
export async function pausedReloadCost(page, release, headers) {
  const busy = await mainThreadClock(page);
  await release();
  await page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  let started = await busy();
  await page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  await page.waitForTimeout(300);
  const reload = (await busy()) - started;
  started = await busy();
  const noticed = page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  await page.request.post('/api/test/events', { headers, data: { event: 'update', data: {} } });
  await noticed;
  await page.waitForTimeout(300);
  return { reload, notice: (await busy()) - started };
}

/** A new browser context signed in as `user`, and a page in it. */
export async function signedInPage(browser, service, user, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ baseURL: service.url, viewport });
  const signIn = await context.request.post('/api/auth/login', { headers: { 'X-Tarnwey-Request': '1' }, data: { username: user.username, password: user.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  return { context, page: await context.newPage() };
}

// Runs in the page before its scripts (`page.addInitScript`): notes each streamed update as the page
// receives it (a "task-stream" event of an event source on the page, or an update from the live
// reader's worker, which may carry several messages' versions) with the stream versions it brings,
// times it to the end of the first frame after the page changed for it, and collects long tasks.
export function instrumentTaskStream() {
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
  const note = (versions) => {
    const batch = { arrived: performance.now(), end: null, versions };
    window.__batches.push(batch);
    open.push(batch);
  };
  // The version sits at the end of the event's data; only that end is read.
  const versionIn = (data) => Number(/"streamVersion":(\d+)/.exec(String(data).slice(-400))?.[1] ?? 0);
  const NativeSource = window.EventSource;
  window.EventSource = class extends NativeSource {
    constructor(...args) {
      super(...args);
      this.addEventListener('task-stream', (event) => note([versionIn(event.data)]));
    }
  };
  const versionOf = ({ update }) =>
    'message' in update ? update.message.streamVersion : update.change.fields?.find(([key]) => key === 'streamVersion')?.[1]?.value;
  const NativeWorker = window.Worker;
  window.Worker = class extends NativeWorker {
    constructor(url, options) {
      super(url, options);
      if (options?.name === 'live-reader') {
        this.addEventListener('message', (event) => {
          if (event.data?.kind === 'streamed') note(event.data.updates.map(versionOf));
        });
      }
    }
  };
}

/**
 * Records when the stand-in of this process sends each "task-stream" event of `taskID`, by stream
 * version (epoch ms), and calls `onSend(version)` after each.
 */
export async function recordStreamSends(taskID, onSend = () => undefined) {
  const { EventHub } = await import('../service/http/events.mjs');
  const sent = new Map();
  const original = EventHub.prototype.broadcast;
  EventHub.prototype.broadcast = function broadcast(event, data, ...rest) {
    const result = original.call(this, event, data, ...rest);
    if (event === 'task-stream' && data?.taskID === taskID) {
      sent.set(data.message.streamVersion, performance.timeOrigin + performance.now());
      onSend(data.message.streamVersion);
    }
    return result;
  };
  return { sent, stop: () => (EventHub.prototype.broadcast = original) };
}

/**
 * Streams `batches` "task-stream" batches into a page instrumented by `instrumentTaskStream`, with
 * the five-second snapshot reload held back meanwhile; `start` asks the service to begin. Gives the
 * per-batch cost (arrival to end of next frame, the first batch left out), the main-thread time per
 * batch, the long tasks while streaming and those inside a batch after the first, and the
 * main-thread cost of the held reloads once let go.
 */
export async function measureHeldStream(page, batchCount, start) {
  const held = [];
  await page.route('**/api/bootstrap', (route) => held.push(route));
  const busy = await mainThreadClock(page);
  const startedBusy = await busy();
  await start();
  await page.waitForFunction(
    (count) => window.__batches.some((batch) => batch.versions.some((version) => version >= count)) && window.__batches.every((batch) => batch.end !== null),
    batchCount,
    { timeout: 120_000, polling: 200 },
  );
  await page.waitForTimeout(300);
  const streamBusy = (await busy()) - startedBusy;
  const { batches, longTasks } = await page.evaluate(() => ({ batches: window.__batches, longTasks: window.__longTasks }));
  const costs = batches.slice(1).map((batch) => batch.end - batch.arrived);
  const streamStart = batches[0].arrived;
  const firstEnd = batches[0].end;
  const duringStream = longTasks.filter((task) => task.start >= streamStart);
  const afterFirst = duringStream.filter((task) => task.start >= firstEnd && batches.slice(1).some((batch) => task.start < batch.end && task.start + task.duration > batch.arrived));

  const beforeReload = await busy();
  const answered = held.length > 0 ? page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 }) : null;
  for (const route of held) await route.continue();
  await page.unroute('**/api/bootstrap');
  if (answered) await answered;
  await page.waitForTimeout(500);
  const reloadBusy = (await busy()) - beforeReload;

  const sorted = [...costs].sort((a, b) => a - b);
  return {
    batches: batchCount,
    updates: batches.length,
    mean: mean(costs),
    median: sorted[Math.floor(sorted.length / 2)],
    worst: sorted.at(-1),
    mainThreadPerBatch: streamBusy / batchCount,
    longTasks: duringStream,
    longTasksAfterFirst: afterFirst,
    heldReloads: held.length,
    reloadBusy,
  };
}

/** One line of a `measureHeldStream` result. */
export function heldStreamLine(label, run) {
  return `${label}: ${run.batches} batches in ${run.updates} updates; arrival to end of next frame mean ${run.mean.toFixed(1)} ms, median ${run.median.toFixed(1)} ms, worst ${run.worst.toFixed(1)} ms; `
    + `main thread ${run.mainThreadPerBatch.toFixed(2)} ms a batch; ${run.longTasks.length} long tasks while streaming `
    + `(worst ${Math.max(0, ...run.longTasks.map((task) => task.duration)).toFixed(0)} ms), ${run.longTasksAfterFirst.length} in a batch after the first; `
    + `held reloads ${run.heldReloads}, their main-thread cost once let go ${run.reloadBusy.toFixed(0)} ms`;
}

/**
 * One stream measured end to end: the built page of `service`, signed in as `user` and
 * instrumented for "task-stream" batches; `open(page)` shows the conversation, `start(page)` asks
 * the service to stream, `check(page)` (optional) confirms what was drawn. Gives the figures of
 * `measureHeldStream`, then closes the page and the service.
 */
export async function measureStreamInto(browser, service, user, batchCount, { open, start, check }) {
  let context;
  try {
    const opened = await signedInPage(browser, service, user);
    context = opened.context;
    const page = opened.page;
    await page.addInitScript(instrumentTaskStream);
    await page.goto('/');
    await open(page);
    await page.waitForTimeout(500);
    const run = await measureHeldStream(page, batchCount, () => start(page));
    await check?.(page);
    return run;
  } finally {
    await context?.close();
    await service.close();
  }
}

/**
 * Clicks the composer every 300 ms, once `ready` (a locator, optional) is there, until `stop()`;
 * gives how long each click waited for the page's thread (from the input's time stamp to its handler).
 */
export function clickingComposer(page, ready) {
  let running = true;
  const done = (async () => {
    await page.evaluate(() => {
      window.__clickDelays = [];
      document.addEventListener('pointerdown', (event) => window.__clickDelays.push(performance.now() - event.timeStamp), { capture: true });
    });
    await ready?.waitFor();
    const box = await page.getByRole('textbox', { name: '会话消息' }).boundingBox();
    while (running) {
      await page.mouse.click(box.x + 20, box.y + 10);
      await page.waitForTimeout(300);
    }
  })();
  return async () => {
    running = false;
    await done;
    return page.evaluate(() => window.__clickDelays);
  };
}

/** Asks the stand-in (test control) to stream its long reply into `taskID`. */
export async function startLongReply(page, taskID, batches, intervalMs, replyBytes) {
  const sent = await page.request.post('/api/test/long-reply', { headers: { 'X-Tarnwey-Request': '1' }, data: { taskID, batches, intervalMs, replyBytes } });
  if (!sent.ok()) throw new Error(`starting the stream failed: ${sent.status()}`);
}

// The trace's own account of each task of a page's main thread: its wall time and the CPU time the
// thread got in it, which a loaded machine changes much less than the wall time.
const TRACE_CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline'];

/**
 * Traces the browser from now on; `stop()` gives the tasks of the busiest renderer main thread
 * (the page's), each with its wall and CPU time in ms and the wall and CPU time of its work by kind
 * (layout, paint, script...), the longest first. With TRACE_EVENTS_FILE set, the trace's events are
 * also written there, to look into.
 */
export async function traceMainThreadTasks(browser, page) {
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  return {
    async stop() {
      const { traceEvents } = JSON.parse((await browser.stopTracing()).toString());
      if (process.env.TRACE_EVENTS_FILE) writeFileSync(process.env.TRACE_EVENTS_FILE, JSON.stringify(traceEvents));
      const mainThreads = new Set(
        traceEvents.filter((event) => event.name === 'thread_name' && event.args.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`),
      );
      const byThread = new Map();
      for (const event of traceEvents) {
        const thread = `${event.pid}:${event.tid}`;
        if (event.ph !== 'X' || !mainThreads.has(thread)) continue;
        if (!byThread.has(thread)) byThread.set(thread, []);
        byThread.get(thread).push(event);
      }
      const busy = (events) => events.filter((event) => event.name === 'RunTask').reduce((sum, event) => sum + (event.tdur ?? 0), 0);
      const [events = []] = [...byThread.values()].sort((a, b) => busy(b) - busy(a));
      events.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
      const tasks = [];
      let task = null;
      let child = null;
      for (const event of events) {
        if (event.name === 'RunTask') {
          task = { wall: event.dur / 1000, cpu: (event.tdur ?? 0) / 1000, end: event.ts + event.dur, parts: {} };
          child = null;
          tasks.push(task);
        } else if (task && event.ts < task.end && (!child || event.ts >= child.end)) {
          // A direct child of the task: what it holds is counted in it.
          child = { end: event.ts + event.dur };
          const part = (task.parts[event.name] ??= { wall: 0, cpu: 0 });
          part.wall += event.dur / 1000;
          part.cpu += (event.tdur ?? 0) / 1000;
        }
      }
      return tasks.map(({ end: _end, ...rest }) => rest).sort((a, b) => b.cpu - a.cpu);
    },
  };
}

/** A traced task's work by kind, the costliest first: "Layout 120/180, Paint 40/60 ms" (CPU/wall). */
export function taskParts(task, most = 4) {
  return Object.entries(task.parts)
    .sort(([, a], [, b]) => b.cpu - a.cpu)
    .slice(0, most)
    .map(([name, part]) => `${name} ${part.cpu.toFixed(0)}/${part.wall.toFixed(0)}`)
    .join(', ');
}
