// The devices page (view "network") at scale: 50 nearby devices, 10 Brains of 10 workers and 20
// paired machines, against a baseline of 5 nearby devices and 2 paired machines with the same
// Brains. Two measurements per size, each the main thread's busy time (Chromium's own task
// accounting) from the trigger until the page has settled, with long tasks (over 50 ms, the
// browser's definition) counted beside:
//   1. a "network" event whose reload changes one device's report (its CPU load);
//   2. the page clock's 3-second tick, averaged over five ticks, while the five-second snapshot
//      reload is answered with the unchanged snapshot (so it is not parsed again) — that unchanged
//      read's own cost is reported beside.
// The inspector's cluster tab is not measured: the workspace draws no inspector tabs yet.
// Run `npm run build:web` first. Absolute times are reported, never asserted; ratios come last.
//   node bench/web-devices-at-scale.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { isoTime, makeNode } from '../service/store/records.mjs';
import { launchBenchBrowser, mainThreadClock, watchLongTasks } from './page-clock.mjs';

const LONG_TASK_MS = 50;
const TICKS = 5;
const EVENTS = 5;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

function network(nearbyCount, pairedCount, nowMs) {
  const local = makeNode({ name: 'Bench host', local: true, nowMs });
  const nearby = Array.from({ length: nearbyCount }, (_, index) =>
    makeNode({ name: `Nearby ${index}`, trusted: index % 2 === 0, online: index % 7 !== 6, nowMs }));
  const paired = Array.from({ length: pairedCount }, (_, index) => makeNode({ name: `Paired ${index}`, nowMs }));
  const workerNodes = [local, ...paired, ...nearby];
  const brains = Array.from({ length: 10 }, (_, brainIndex) => ({
    id: `brain-${brainIndex}`, name: `Brain ${brainIndex}`, state: 'established', online: true, hosted: brainIndex === 0,
    masterNodeID: local.id, queueDepth: brainIndex,
    workers: Array.from({ length: 10 }, (_, workerIndex) => {
      const node = workerNodes[(brainIndex * 10 + workerIndex) % workerNodes.length];
      // The same worker ids at every size; the first is this device, whose report the event changes.
      const nodeID = brainIndex === 0 && workerIndex === 0 ? local.id : `worker-${String(brainIndex * 10 + workerIndex).padStart(3, '0')}`;
      return { nodeID, accepting: true,
        hardware: node.worker.hardware, load: { ...node.worker.load, sampledAt: isoTime(nowMs) }, projects: [] };
    }),
  }));
  return { local, paired, nearby, pairings: [], brains, brainTasks: [], remoteTasks: [], status: 'online', error: null, serviceType: '_tarnwey._tcp' };
}

const summary = (durations) => `${durations.length} long tasks, worst ${Math.max(0, ...durations).toFixed(1)} ms`;

async function measure(browser, label, nearbyCount, pairedCount) {
  const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-devices-'));
  const service = await startServer({
    dataDir: join(root, 'data'),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, records: { network: network(nearbyCount, pairedCount, Date.now()) } },
  });
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1400, height: 900 } });
  try {
    const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
    if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
    const page = await context.newPage();
    await page.clock.install();
    await page.goto('/');
    await page.getByRole('button', { name: '更多' }).click();
    await page.getByRole('menuitem', { name: '连接诊断' }).click();
    await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: '设备连接' }).click();
    await page.locator('.devices-nearby .network-node-card').first().waitFor();
    await page.clock.pauseAt(Date.now() + 60_000);
    const busy = await mainThreadClock(page);

    // 1. A "network" event that changes one device's report.
    let eventCost = 0;
    const eventLongTasks = await watchLongTasks(page);
    for (let round = 0; round < EVENTS; round += 1) {
      const before = await busy();
      const cpu = 20 + round;
      await page.request.post('/api/test/device-load', { headers: MARK, data: { node: 'Bench host', cpuPercent: cpu } });
      // The page coalesces live events on its (held) clock before it reloads.
      await page.clock.runFor(1_000);
      await page.waitForFunction((value) => new RegExp(`CPU\\s+${value}%`).test(document.body.textContent), cpu, { polling: 100 });
      await page.waitForTimeout(100);
      eventCost += (await busy()) - before;
    }
    const eventDurations = await eventLongTasks.take();

    // 2. The page clock's ticks, with the five-second reload answered unchanged.
    const frozen = new Map();
    await page.route(/\/api\/(bootstrap|network)$/, async (route) => {
      const key = new URL(route.request().url()).pathname;
      if (!frozen.has(key)) frozen.set(key, await (await route.fetch()).text());
      await route.fulfill({ status: 200, contentType: 'application/json', body: frozen.get(key) });
    });
    await page.clock.runFor(5_000);
    await page.waitForTimeout(200);
    const tickLongTasks = await watchLongTasks(page);
    const before = await busy();
    for (let tick = 0; tick < TICKS; tick += 1) {
      await page.clock.runFor(3_000);
      await page.waitForTimeout(50);
    }
    const tickWindow = (await busy()) - before;
    const tickDurations = await tickLongTasks.take();
    const reloadsInWindow = Math.floor((TICKS * 3_000) / 5_000);
    const readBefore = await busy();
    await page.evaluate(() => fetch('/api/bootstrap', { headers: { 'X-Tarnwey-Request': '1' } }).then((reply) => reply.text()));
    const unchangedRead = (await busy()) - readBefore;

    const result = {
      event: eventCost / EVENTS,
      tick: Math.max(0, tickWindow - reloadsInWindow * unchangedRead) / TICKS,
      unchangedRead,
    };
    console.log(`${label} (${nearbyCount} nearby, ${pairedCount} paired, 10 Brains × 10 workers):`);
    console.log(`  network event reload: ${result.event.toFixed(1)} ms main thread per event, ${summary(eventDurations)}`);
    console.log(`  3-second tick: ${result.tick.toFixed(1)} ms main thread per tick, ${summary(tickDurations)}; `
      + `unchanged five-second read ${unchangedRead.toFixed(1)} ms (×${reloadsInWindow} taken out)`);
    return result;
  } finally {
    await context.close();
    await service.close();
    rmSync(root, { recursive: true, force: true });
  }
}

const browser = await launchBenchBrowser();
try {
  const large = await measure(browser, 'at scale', 50, 20);
  const baseline = await measure(browser, 'baseline', 5, 2);
  console.log('inspector cluster tab: not measured (no inspector tabs in the workspace yet)');
  console.log(`ratio network event reload at scale/baseline: ${(large.event / Math.max(0.01, baseline.event)).toFixed(2)}`);
  console.log(`ratio 3-second tick at scale/baseline: ${(large.tick / Math.max(0.01, baseline.tick)).toFixed(2)}`);
} finally {
  await browser.close();
}
