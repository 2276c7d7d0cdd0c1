// Typing into the composer with 200 stored drafts and 5,000 conversations: counts main-thread long
// tasks (over 50 ms, the browser's own definition) while typing, beside a baseline of typing the
// same text into a bare textarea on the same page. The five-second snapshot reload is held while
// typing is measured (the page clock is paused) and one reload is then measured on its own.
// Starts its own stand-in on a fresh data directory and serves the built page (run
// `npm run build:web` first).
//   node bench/web-composer-typing.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { chromium } from 'playwright-core';

import { startServer } from '../service/http/server.mjs';
import { makeMessage, makeTask } from '../service/store/records.mjs';

const CONVERSATIONS = 5_000;
const DRAFTS = 200;
const TEXT = 'The quick brown fox jumps over the lazy dog. '.repeat(4);
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };

function benchScenario(nowMs) {
  const tasks = [];
  for (let index = 0; index < CONVERSATIONS; index += 1) {
    const atMs = nowMs - index * 60_000;
    const title = `Conversation ${index}: tidy the release checklist`;
    tasks.push(
      makeTask({
        id: `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`,
        title,
        state: index % 3 === 0 ? 'review' : 'accepted',
        creatorID: owner.id,
        messages: [makeMessage({ role: 'user', text: title, requestID: '', createdMs: atMs })],
        atMs,
      }),
    );
  }
  // The drafts as the page itself stores them, one per conversation for the first 200.
  const drafts = {};
  for (const task of tasks.slice(0, DRAFTS)) {
    drafts[`local:${task.id}`] = { text: `draft for ${task.title} `.repeat(20), routing: { kind: 'local' }, requestID: crypto.randomUUID(), files: [] };
  }
  const stored = JSON.stringify({ version: 1, savedAt: nowMs, drafts });
  return { seed: 'empty', users: [owner], records: { tasks, draftsByUser: { [owner.id]: stored } } };
}

async function observe(page, run) {
  await page.evaluate(() => {
    window.__longTasks = [];
    window.__observer?.disconnect();
    window.__observer = new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration)));
    window.__observer.observe({ type: 'longtask' });
  });
  const started = performance.now();
  await run();
  const elapsed = performance.now() - started;
  // Long tasks are reported after they end; give the last one time to arrive.
  await page.waitForTimeout(300);
  const durations = await page.evaluate(() => window.__longTasks);
  return { elapsed, longTasks: durations.length, worst: Math.max(0, ...durations) };
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const service = await startServer({
  dataDir: join(root, 'data'),
  distDir: resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist')),
  scenario: benchScenario(Date.now()),
});
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  const signIn = await context.request.post('/api/auth/login', {
    headers: { 'X-Tarnwey-Request': '1' },
    data: { username: owner.username, password: owner.password },
  });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  await page.clock.install();
  await page.goto('/');
  const rows = page.locator('.conversation-row');
  await rows.first().waitFor();
  const box = page.getByRole('textbox', { name: '会话消息' });
  // A conversation with a stored draft, so typing goes through a store of 200 drafts.
  await rows.nth(5).click();
  const loaded = await box.inputValue();
  if (!loaded.startsWith('draft for')) throw new Error('the stored drafts did not load');
  console.log(`conversations listed: ${await rows.count()}, draft loaded: ${loaded.length} characters`);

  await page.clock.pauseAt(Date.now() + 60_000);
  await box.press('End');
  const composer = await observe(page, () => box.pressSequentially(TEXT));
  await page.evaluate(() => {
    const bare = document.createElement('textarea');
    bare.id = 'bench-baseline';
    document.body.append(bare);
  });
  const baseline = await observe(page, () => page.locator('#bench-baseline').pressSequentially(TEXT));
  const reload = await observe(page, async () => {
    await page.clock.runFor(5_000);
    await page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 10_000 }).catch(() => undefined);
  });

  console.log(`typed ${TEXT.length} characters`);
  console.log(`composer: ${composer.elapsed.toFixed(0)} ms, ${composer.longTasks} long tasks, worst ${composer.worst.toFixed(1)} ms`);
  console.log(`baseline textarea: ${baseline.elapsed.toFixed(0)} ms, ${baseline.longTasks} long tasks, worst ${baseline.worst.toFixed(1)} ms`);
  console.log(`one snapshot reload (held while typing): ${reload.longTasks} long tasks, worst ${reload.worst.toFixed(1)} ms`);
  console.log(`ratio composer/baseline typing time: ${(composer.elapsed / Math.max(1, baseline.elapsed)).toFixed(2)}`);
} finally {
  await browser.close();
  await service.close();
  rmSync(root, { recursive: true, force: true });
}
