// The activity rail's once-a-second polling on a workspace of 5,000 conversations, against the
// same 30 seconds on a workspace of 50, in one run:
//   - with the five-second snapshot reload held (its requests never answer) and no change
//     notices, the cost of each activity reply: from its arrival to the end of the next frame;
//   - main-thread long tasks (over 50 ms, the browser's own definition) during those 30 seconds;
//   - how many history rows React renders for an activity update (rows whose element got new
//     props in a commit, read through the developer-tools hook; 0 is the target);
//   - beside them, the main-thread time of 10 seconds with the reload running.
// Each size starts its own stand-in on a fresh data directory serving the built page (run
// `npm run build:web` first). Absolute times are reported, never asserted; the ratio of the mean
// reply cost at 5,000 over that at 50 is printed last.
//   node bench/web-activity-polling.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { makeMessage, makeTask } from '../service/store/records.mjs';
import { launchBenchBrowser, mainThreadClock, mean } from './page-clock.mjs';

const LISTED = 5_000;
const FEW = 50;
const POLLING_MS = 30_000;
const RELOAD_WINDOW_MS = 10_000;
const ROW_COUNT_MS = 5_000;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

function scenario(count, nowMs) {
  const tasks = [];
  for (let index = 0; index < count; index += 1) {
    const atMs = nowMs - index * 60_000;
    const title = `Conversation ${index}: tidy the release checklist`;
    tasks.push(makeTask({
      id: `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`,
      title,
      state: index % 3 === 0 ? 'review' : 'accepted',
      creatorID: owner.id,
      messages: [makeMessage({ role: 'user', text: title, requestID: '', createdMs: atMs })],
      atMs,
    }));
  }
  return { seed: 'empty', users: [owner], testControl: true, records: { tasks } };
}

// Installed before the page's scripts: times each activity reply to the end of the next frame,
// collects long tasks, and (when asked) counts history rows rendered per commit.
function instrument() {
  window.__activityCosts = [];
  window.__longTasks = [];
  new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: 'longtask', buffered: false });
  const fetch = window.fetch.bind(window);
  window.fetch = async (...args) => {
    const reply = await fetch(...args);
    if (!String(args[0]).includes('/api/node-activity')) return reply;
    const text = reply.text.bind(reply);
    reply.text = async () => {
      const body = await text();
      const arrived = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__activityCosts.push(performance.now() - arrived), 0));
      return body;
    };
    return reply;
  };
  window.__rowRenders = null;
  const isRow = (fiber) => typeof fiber.memoizedProps?.className === 'string' && fiber.memoizedProps.className.includes('conversation-row');
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) {
      const id = this.renderers.size + 1;
      this.renderers.set(id, renderer);
      return id;
    },
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot(_id, root) {
      if (window.__rowRenders === null) return;
      let rendered = 0;
      const stack = [root.current];
      while (stack.length > 0) {
        const fiber = stack.pop();
        if (isRow(fiber) && (fiber.alternate === null || fiber.alternate.memoizedProps !== fiber.memoizedProps)) rendered += 1;
        if (fiber.sibling) stack.push(fiber.sibling);
        // A subtree this commit did not work on keeps its fibers (and their last props) as they
        // were: only subtrees whose children were rendered again are walked.
        if (fiber.child && (fiber.alternate === null || fiber.child !== fiber.alternate.child)) stack.push(fiber.child);
      }
      window.__rowRenders.push(rendered);
    },
  };
}

const worst = (values) => Math.max(0, ...values);

async function measure(browser, service, count) {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  await page.addInitScript(instrument);
  await page.goto('/');
  await page.locator('.conversation-row').first().waitFor();
  await page.getByRole('button', { name: '查看模型活动' }).waitFor();
  const busy = await mainThreadClock(page);

  // Beside: the reload running normally.
  let started = await busy();
  await page.waitForTimeout(RELOAD_WINDOW_MS);
  const withReload = (await busy()) - started;

  // The reload is held from here on: its requests never answer.
  await page.request.post('/api/test/delays', { headers: MARK, data: { method: 'GET', path: '/bootstrap', delayMs: null } });
  await page.waitForTimeout(6_000);
  await page.evaluate(() => {
    window.__activityCosts = [];
    window.__longTasks = [];
  });
  started = await busy();
  await page.waitForTimeout(POLLING_MS);
  const polling = (await busy()) - started;
  const costs = await page.evaluate(() => window.__activityCosts);
  const longTasks = await page.evaluate(() => window.__longTasks);

  await page.evaluate(() => {
    window.__rowRenders = [];
  });
  await page.waitForTimeout(ROW_COUNT_MS);
  const rowRenders = await page.evaluate(() => window.__rowRenders);
  await context.close();

  console.log(`${count} conversations: ${costs.length} activity replies in ${POLLING_MS / 1000} s, arrival to next frame mean ${mean(costs).toFixed(2)} ms, worst ${worst(costs).toFixed(2)} ms; `
    + `main thread ${(polling / (POLLING_MS / 1000)).toFixed(1)} ms/s; ${longTasks.length} long tasks (worst ${worst(longTasks).toFixed(1)} ms); `
    + `history rows rendered in ${rowRenders.length} commits: ${rowRenders.reduce((sum, value) => sum + value, 0)}; `
    + `beside, with the reload running: main thread ${(withReload / (RELOAD_WINDOW_MS / 1000)).toFixed(1)} ms/s`);
  return mean(costs);
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
const services = [];
try {
  const start = async (count) => {
    const service = await startServer({ dataDir: join(root, `data-${count}`), distDir, scenario: scenario(count, Date.now()) });
    services.push(service);
    return service;
  };
  const listed = await measure(browser, await start(LISTED), LISTED);
  const few = await measure(browser, await start(FEW), FEW);
  console.log(`ratio activity reply cost ${LISTED}/${FEW} conversations: ${(listed / Math.max(0.01, few)).toFixed(2)} (target at most 1.5)`);
} finally {
  await browser.close();
  for (const service of services) await service.close();
  rmSync(root, { recursive: true, force: true });
}
