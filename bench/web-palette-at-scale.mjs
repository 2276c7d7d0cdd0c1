// The quick-access palette at scale: typing a 10-character query into it, one key every 120 ms,
// with 5,000 conversations and 200 stored drafts listed, against the same typing with 500
// conversations and the same drafts, in one run. Each key is timed from its event to the end of
// the next frame. The five-second snapshot reload and the change notices are held while typing;
// the cost of one of each with the palette open is measured beside. Long tasks (over 50 ms, the
// browser's own definition) are counted. Absolute times are reported, never asserted; the ratio
// is printed last.
//   npm run build:web && node bench/web-palette-at-scale.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { makeMessage, makeTask } from '../service/store/records.mjs';
import { launchBenchBrowser, mean, pausedReloadCost, watchLongTasks } from './page-clock.mjs';

const LARGE = 5_000;
const SMALL = 500;
const DRAFTS = 200;
const QUERY = 'release 42';
const KEY_INTERVAL_MS = 120;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

const conversationID = (index) => `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`;

function scenario(count, nowMs) {
  const tasks = [];
  const drafts = {};
  for (let index = 0; index < count; index += 1) {
    const atMs = nowMs - index * 60_000;
    const title = `Conversation ${index}: release checklist ${index % 97}`;
    tasks.push(makeTask({ id: conversationID(index), title, state: 'review', creatorID: owner.id, messages: [makeMessage({ role: 'user', text: title, requestID: '', createdMs: atMs })], atMs }));
    if (index < DRAFTS) drafts[`local:${conversationID(index)}`] = { text: `draft ${index} for the release notes`, routing: { kind: 'local' }, requestID: crypto.randomUUID(), files: [] };
  }
  const stored = JSON.stringify({ version: 1, savedAt: nowMs, drafts });
  return { seed: 'empty', users: [owner], testControl: true, records: { tasks, draftsByUser: { [owner.id]: stored } } };
}

// A timer of keys: from the event to the end of the next frame.
function keyTiming() {
  const now = performance.now.bind(performance);
  const costs = [];
  let pending = Promise.resolve();
  document.addEventListener(
    'keydown',
    (event) => {
      const started = event.timeStamp || now();
      pending = new Promise((done) => {
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            costs.push(now() - started);
            done();
          };
          channel.port2.postMessage(0);
        });
      });
    },
    { capture: true },
  );
  window.__keys = { costs, settled: () => pending };
}

const summary = (durations) => `${durations.length} long tasks, worst ${Math.max(0, ...durations).toFixed(1)} ms`;

async function measure(browser, service, withPaused) {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  await page.addInitScript(keyTiming);
  await page.goto('/');
  await page.locator('.conversation-row').first().waitFor();
  // Reloads wait here until the typing is over.
  const held = [];
  await page.route('**/api/bootstrap', (route) => held.push(route));
  await page.locator('textarea').first().focus();
  await page.keyboard.press('Control+k');
  await page.locator('.command-palette-search input').waitFor();
  const longTasks = await watchLongTasks(page);
  await page.evaluate(() => window.__keys.costs.splice(0));
  for (const key of QUERY) {
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    await page.evaluate(() => window.__keys.settled());
    await page.waitForTimeout(KEY_INTERVAL_MS);
  }
  const keys = await page.evaluate(() => window.__keys.costs.splice(0));
  const typing = await longTasks.take();
  const results = Number(await page.locator('.command-palette-option').count());
  const release = async () => {
    await page.unroute('**/api/bootstrap');
    // A held reload the page gave up on (its 15-second limit) is gone already.
    for (const route of held.splice(0)) await route.continue().catch(() => undefined);
  };
  const paused = withPaused ? await pausedReloadCost(page, release, MARK) : null;
  await context.close();
  return { keys, typing, results, paused };
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-palette-'));
const browser = await launchBenchBrowser();
const services = [];
try {
  const runs = {};
  for (const [name, count] of [['large', LARGE], ['small', SMALL]]) {
    const service = await startServer({ dataDir: join(root, name), distDir, scenario: scenario(count, Date.now()) });
    services.push(service);
    runs[name] = await measure(browser, service, name === 'large');
  }
  for (const [name, count] of [['large', LARGE], ['small', SMALL]]) {
    const run = runs[name];
    console.log(`${count} conversations, ${DRAFTS} drafts: ${mean(run.keys).toFixed(1)} ms a key (${run.keys.length} keys, ${run.results} results); ${summary(run.typing)}`);
  }
  const { paused } = runs.large;
  console.log(`paused while typing, with the palette open at ${LARGE}: one snapshot reload ${paused.reload.toFixed(0)} ms of main thread, one change notice ${paused.notice.toFixed(0)} ms`);
  console.log(`ratio per key, ${LARGE}/${SMALL} conversations: ${(mean(runs.large.keys) / Math.max(0.01, mean(runs.small.keys))).toFixed(2)}`);
} finally {
  await browser.close();
  for (const service of services) await service.close();
  rmSync(root, { recursive: true, force: true });
}
