// The history search at scale: a 10-character query typed at 120 ms per key while 5,000
// conversations with a few messages each are listed, against the same typing while 500 are
// listed. The five-second snapshot reload and the change notices are held meanwhile (the page's
// clock is paused); the cost of one reload is measured first and reported beside. Long tasks (the
// browser's 50 ms definition) from the first key until the count line has settled are counted.
// The settle time (last key to "找到 … 条会话") and its ratio between the two sizes are printed last.
// Each size starts its own stand-in on a fresh data directory with the "manyConversations"
// scenario, serving the built page (run `npm run build:web` first). Absolute times are reported, never asserted.
//   node bench/web-history-search.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mainThreadClock, watchLongTasks } from './page-clock.mjs';

const LISTED = 5_000;
const FEW = 500;
const QUERY = 'checklist7';
const KEY_DELAY_MS = 120;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

const summary = (durations) => `${durations.length} long tasks, worst ${Math.max(0, ...durations).toFixed(1)} ms`;

/** The stand-in's long-history scenario at `count` conversations. */
const scenario = (count) => ({ seed: 'empty', users: [owner], manyConversations: { count } });

async function measure(browser, root, count) {
  const service = await startServer({ dataDir: join(root, `data-${count}`), distDir, scenario: scenario(count) });
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  try {
    const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
    if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
    const page = await context.newPage();
    await page.clock.install();
    await page.goto('/');
    await page.locator('.conversation-item').first().waitFor();
    await page.clock.pauseAt(Date.now() + 60_000);
    const busy = await mainThreadClock(page);

    // Beside: one five-second reload of the snapshot, run on purpose.
    let started = await busy();
    const answered = page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 30_000 });
    await page.clock.runFor(5_000);
    await answered;
    await page.waitForTimeout(300);
    const reload = (await busy()) - started;

    const box = page.getByRole('searchbox', { name: '搜索会话' });
    await box.focus();
    const longTasks = await watchLongTasks(page);
    started = await busy();
    await box.pressSequentially(QUERY, { delay: KEY_DELAY_MS });
    const lastKey = performance.now();
    await page.locator('.history-count').filter({ hasText: /^找到 \d+ 条会话$/ }).waitFor({ timeout: 60_000 });
    const settle = performance.now() - lastKey;
    const typing = (await busy()) - started;
    const durations = await longTasks.take();
    const found = await page.locator('.history-count').textContent();
    console.log(`${count} conversations: typed "${QUERY}" at ${KEY_DELAY_MS} ms per key; settled ${settle.toFixed(0)} ms after the last key ("${found}"); `
      + `main thread ${typing.toFixed(0)} ms while typing; ${summary(durations)}; beside: one snapshot reload ${reload.toFixed(0)} ms`);
    return settle;
  } finally {
    await context.close();
    await service.close();
  }
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-history-'));
const browser = await launchBenchBrowser();
try {
  const listed = await measure(browser, root, LISTED);
  const few = await measure(browser, root, FEW);
  console.log(`ratio settle time ${LISTED}/${FEW} conversations: ${(listed / Math.max(1, few)).toFixed(2)}`);
} finally {
  await browser.close();
  rmSync(root, { recursive: true, force: true });
}
