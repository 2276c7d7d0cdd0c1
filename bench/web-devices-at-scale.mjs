// Two views at scale in one run: 50 nearby devices, 10 Brains of 10 workers and 20 paired
// machines, against a baseline of 5 nearby devices and 2 paired machines with the same Brains. The
// two views are never on screen together, so each size measures one after the other:
//   - the inspector's cluster tab (view "chat", rail open): a "network" event whose reload changes
//     one paired machine's report (its CPU load), and the inspector's 5-second tick;
//   - the devices page (view "network"): a "network" event whose reload changes this device's CPU
//     load, and the page clock's 3-second tick.
// Each cost is the main thread's busy time (Chromium's own task accounting) from the event or tick
// until the page has settled, with long tasks (over 50 ms, the browser's definition) counted
// beside. While ticks are measured the five-second snapshot reload is answered with the unchanged
// snapshot (so it is not parsed again) and no change notice is sent; that unchanged read's own
// cost is reported beside and taken out. In the view "chat" the activity rail's one-second tick and
// the queue's polling run at both sizes, so they stay in the inspector's tick.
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

/**
 * Moves the held page clock to just ahead of the stand-in's: device reports count only within
 * 30 s behind and 1 s ahead of the page's time, and the stand-in stamps them with its own.
 */
async function catchUpClock(page) {
  const behind = Date.now() + 500 - (await page.evaluate(() => Date.now()));
  if (behind > 0) await page.clock.runFor(behind);
  await page.waitForTimeout(200);
}

/** Mean cost of EVENTS "network" events, each setting `node`'s CPU load and waiting for `shown`. */
async function eventCost(page, busy, node, cpuOf, shown, syncClock) {
  let total = 0;
  const longTasks = await watchLongTasks(page);
  for (let round = 0; round < EVENTS; round += 1) {
    if (syncClock) await catchUpClock(page);
    const before = await busy();
    const cpu = cpuOf(round);
    await page.request.post('/api/test/device-load', { headers: MARK, data: { node, cpuPercent: cpu } });
    // The page coalesces live events on its (held) clock before it reloads.
    await page.clock.runFor(1_000);
    await page.waitForFunction(shown, cpu, { polling: 100 });
    await page.waitForTimeout(100);
    total += (await busy()) - before;
  }
  return { cost: total / EVENTS, durations: await longTasks.take() };
}

/** Mean cost of `ticks` ticks of `periodMs`, the five-second reload answered unchanged meanwhile. */
async function tickCost(page, busy, periodMs, ticks) {
  const frozen = new Map();
  const pattern = /\/api\/(bootstrap|network)$/;
  await page.route(pattern, async (route) => {
    const key = new URL(route.request().url()).pathname;
    if (!frozen.has(key)) frozen.set(key, await (await route.fetch()).text());
    await route.fulfill({ status: 200, contentType: 'application/json', body: frozen.get(key) });
  });
  await page.clock.runFor(5_000);
  await page.waitForTimeout(200);
  const longTasks = await watchLongTasks(page);
  const before = await busy();
  for (let tick = 0; tick < ticks; tick += 1) {
    await page.clock.runFor(periodMs);
    await page.waitForTimeout(50);
  }
  const window = (await busy()) - before;
  const durations = await longTasks.take();
  const reloads = Math.floor((ticks * periodMs) / 5_000);
  const readBefore = await busy();
  await page.evaluate(() => fetch('/api/bootstrap', { headers: { 'X-Tarnwey-Request': '1' } }).then((reply) => reply.text()));
  const unchangedRead = (await busy()) - readBefore;
  await page.unroute(pattern);
  return { cost: Math.max(0, window - reloads * unchangedRead) / ticks, durations, unchangedRead, reloads };
}

function report(name, event, tick, periodMs) {
  console.log(`  ${name}: network event reload ${event.cost.toFixed(1)} ms main thread per event, ${summary(event.durations)}`);
  console.log(`  ${name}: ${periodMs / 1000}-second tick ${tick.cost.toFixed(1)} ms main thread per tick, ${summary(tick.durations)}; `
    + `unchanged five-second read ${tick.unchangedRead.toFixed(1)} ms (×${tick.reloads} taken out)`);
}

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
    const busy = await mainThreadClock(page);

    // The inspector's cluster tab, in the view "chat".
    await page.getByRole('button', { name: '更多' }).waitFor();
    await page.keyboard.press('Control+j');
    const inspector = page.getByRole('complementary', { name: '工作台检视' });
    await inspector.getByRole('tab', { name: /集群/ }).click();
    await inspector.locator('.paired-machines').waitFor();
    await page.clock.pauseAt(Date.now() + 1_000);
    const inspectorEvent = await eventCost(page, busy, 'Paired 0', (round) => 90 + round,
      (value) => document.querySelector(`#conversation-network-sidebar [aria-label="硬件负载 ${value}%"]`) !== null, true);
    await catchUpClock(page);
    // The frozen reports stay fresh for 30 s of page time: four ticks and the reload before them.
    const inspectorTick = await tickCost(page, busy, 5_000, 4);

    // The devices page, in the view "network".
    await page.getByRole('button', { name: '更多' }).click();
    await page.getByRole('menuitem', { name: '连接诊断' }).click();
    await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: '设备连接' }).click();
    await page.locator('.devices-nearby .network-node-card').first().waitFor();
    await page.clock.pauseAt(Math.max(Date.now(), await page.evaluate(() => Date.now())) + 60_000);
    const devicesEvent = await eventCost(page, busy, 'Bench host', (round) => 20 + round,
      (value) => new RegExp(`CPU\\s+${value}%`).test(document.body.textContent), false);
    const devicesTick = await tickCost(page, busy, 3_000, TICKS);

    console.log(`${label} (${nearbyCount} nearby, ${pairedCount} paired, 10 Brains × 10 workers):`);
    report('inspector cluster tab', inspectorEvent, inspectorTick, 5_000);
    report('devices page', devicesEvent, devicesTick, 3_000);
    return { inspectorEvent: inspectorEvent.cost, inspectorTick: inspectorTick.cost, devicesEvent: devicesEvent.cost, devicesTick: devicesTick.cost };
  } finally {
    await context.close();
    await service.close();
    rmSync(root, { recursive: true, force: true });
  }
}

const ratio = (large, baseline, key) => (large[key] / Math.max(0.01, baseline[key])).toFixed(2);

const browser = await launchBenchBrowser();
try {
  const large = await measure(browser, 'at scale', 50, 20);
  const baseline = await measure(browser, 'baseline', 5, 2);
  console.log(`ratio inspector cluster tab network event reload at scale/baseline: ${ratio(large, baseline, 'inspectorEvent')}`);
  console.log(`ratio inspector cluster tab 5-second tick at scale/baseline: ${ratio(large, baseline, 'inspectorTick')}`);
  console.log(`ratio devices page network event reload at scale/baseline: ${ratio(large, baseline, 'devicesEvent')}`);
  console.log(`ratio devices page 3-second tick at scale/baseline: ${ratio(large, baseline, 'devicesTick')}`);
} finally {
  await browser.close();
}
