// The knowledge library at scale: typing in its search field and choosing categories of its
// outline with 1,000 entries in 60 categories, against the same keystrokes and as many choices
// with 100 entries in 10 categories, in one run. Each input is timed from the event to the end of
// the next frame (the frame's callback, then one message after it). The page's clock is held, so
// the workspace's five-second snapshot reload and change notices stay paused while measuring;
// their cost with the large library open is measured separately and reported beside. Long tasks
// (over 50 ms, the browser's own definition) are counted. Absolute times are reported, never
// asserted; the ratio is printed last.
//   npm run build:web && node bench/web-knowledge-at-scale.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mean, pausedReloadCost } from './page-clock.mjs';

const LARGE = { entries: 1_000, categories: 60 };
const SMALL = { entries: 100, categories: 10 };
const TYPED = 'deploy checklist for the build';
const CHOICES = TYPED.length;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

/** `categories` leaf categories, six areas of sub-topics (or fewer), and `count` entries spread over them. */
function library({ entries: count, categories }) {
  const areas = Math.min(6, categories);
  const leaves = Array.from({ length: categories }, (_, index) => `Area ${index % areas}/Topic ${Math.floor(index / areas)}`);
  const entries = Array.from({ length: count }, (_, index) => ({
    kind: index % 4 === 0 ? 'skill' : 'memory',
    name: `Entry ${index}: ${index % 7 === 0 ? 'deploy checklist' : 'release notes'} ${index}`,
    description: `What entry ${index} is for, in one line that an agent reads first.`,
    category: leaves[index % categories],
    body: `# Entry ${index}\n\nBody ${index}.`,
    sharedBrains: [],
  }));
  return { entries, brains: [] };
}

function scenario(size) {
  return { seed: 'empty', users: [owner], testControl: true, knowledge: library(size) };
}

// A timer of inputs: from the event to the end of the next frame.
function realTiming() {
  const now = performance.now.bind(performance);
  const frame = window.requestAnimationFrame.bind(window);
  const costs = [];
  let pending = Promise.resolve();
  const time = (event) => {
    const started = event.timeStamp || now();
    pending = new Promise((done) => {
      frame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          costs.push(now() - started);
          done();
        };
        channel.port2.postMessage(0);
      });
    });
  };
  document.addEventListener('keydown', time, { capture: true });
  document.addEventListener('click', time, { capture: true });
  window.__inputs = { costs, settled: () => pending };
  window.__longTasks = [];
  new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: 'longtask' });
}

const summary = (durations) => `${durations.length} long tasks, worst ${Math.max(0, ...durations).toFixed(1)} ms`;

async function openLibrary(browser, service, size) {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  await page.addInitScript(realTiming);
  await page.goto('/');
  await page.getByRole('button', { name: '更多', exact: true }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.getByRole('navigation', { name: '设备设置分类' }).getByRole('button', { name: '技能与记忆' }).click();
  // Role queries over a thousand cards are slow themselves; plain selectors keep the driver cheap.
  await page.locator('.knowledge-entry-name').first().waitFor();
  // Reloads wait here until the measurement is over.
  const held = [];
  await page.route('**/api/bootstrap', (route) => held.push(route));
  console.log(`library of ${size.entries} entries in ${size.categories} categories open`);
  const release = async () => {
    await page.unroute('**/api/bootstrap');
    // A held reload that the page gave up on (its 15-second limit) is gone already.
    for (const route of held.splice(0)) await route.continue().catch(() => undefined);
  };
  return { context, page, release };
}

async function measureInputs(page) {
  const takeInputs = () => page.evaluate(() => window.__inputs.costs.splice(0));
  const takeLongTasks = () => page.evaluate(() => window.__longTasks.splice(0));
  await takeInputs();
  await takeLongTasks();
  const search = page.locator('.knowledge-search');
  await search.click();
  await takeInputs();
  for (const key of TYPED) {
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    await page.evaluate(() => window.__inputs.settled());
  }
  const typing = await takeInputs();
  await search.fill('');
  const rows = page.locator('.knowledge-tree-node');
  const rowCount = await rows.count();
  await takeInputs();
  for (let choice = 0; choice < CHOICES; choice += 1) {
    await rows.nth((choice * 5) % rowCount).click();
    await page.evaluate(() => window.__inputs.settled());
  }
  const choosing = await takeInputs();
  await page.waitForTimeout(300);
  return { typing, choosing, longTasks: await takeLongTasks() };
}

async function measurePaused(page, release) {
  await page.evaluate(() => window.__longTasks.splice(0));
  const { reload, notice } = await pausedReloadCost(page, release, MARK);
  return { reload, notice, longTasks: await page.evaluate(() => window.__longTasks.splice(0)) };
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-knowledge-'));
const browser = await launchBenchBrowser();
const services = [];
try {
  const results = {};
  let paused;
  for (const [name, size] of [['large', LARGE], ['small', SMALL]]) {
    const service = await startServer({ dataDir: join(root, name), distDir, scenario: scenario(size) });
    services.push(service);
    const { context, page, release } = await openLibrary(browser, service, size);
    results[name] = await measureInputs(page);
    if (name === 'large') paused = await measurePaused(page, release);
    await context.close();
  }
  for (const [name, size] of [['large', LARGE], ['small', SMALL]]) {
    const run = results[name];
    console.log(`${size.entries} entries in ${size.categories} categories: ${mean(run.typing).toFixed(1)} ms a keystroke (${run.typing.length}), `
      + `${mean(run.choosing).toFixed(1)} ms a category choice (${run.choosing.length}); ${summary(run.longTasks)}`);
  }
  console.log(`paused meanwhile, with the large library open: one five-second snapshot reload ${paused.reload.toFixed(0)} ms of main thread, `
    + `one change notice ${paused.notice.toFixed(0)} ms; ${summary(paused.longTasks)}`);
  const cost = (run) => mean([...run.typing, ...run.choosing]);
  console.log(`ratio per keystroke or choice, ${LARGE.entries}/${SMALL.entries} entries: ${(cost(results.large) / Math.max(0.01, cost(results.small))).toFixed(2)}`);
} finally {
  await browser.close();
  for (const service of services) await service.close();
  rmSync(root, { recursive: true, force: true });
}
