// The workspace page at scale, three measurements in one run, each beside its baseline:
//   1. typing into the composer of a conversation with a 1,000-character draft while 5,000
//      conversations are listed, against typing the same text into a bare textarea (holding the
//      same 1,000 characters) on the same page; the five-second snapshot reload is held meanwhile;
//   2. the five-second snapshot reload of those 5,000 conversations, three times: main-thread long
//      tasks (over 50 ms, the browser's own definition) against the 50 ms budget;
//   3. a reply streaming into the selected conversation while 5,000 conversations are listed,
//      against the same reply while 10 are listed: main-thread time per streamed chunk, and long
//      tasks after the first chunk.
// Each size starts its own stand-in on a fresh data directory serving the built page (run
// `npm run build:web` first). Absolute times are reported, never asserted; the three ratios are
// printed last.
//   node bench/web-workspace-at-scale.mjs [dist directory]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mainThreadClock, mean, watchLongTasks } from './page-clock.mjs';
import { makeMessage, makeTask } from '../service/store/records.mjs';

const LISTED = 5_000;
const FEW = 10;
const DRAFTS = 200;
const DRAFT_LENGTH = 1_000;
const TYPED = 'The quick brown fox jumps over the lazy dog. '.repeat(4);
const RELOADS = 3;
const CHUNKS = 30;
const LONG_TASK_MS = 50;
const STREAMING_TASK_ID = '00000000-0000-4000-8000-5747eaa10000';
const REPLY_ID = 'bench-reply';
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));

function conversationID(index) {
  return `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`;
}

/** `count` conversations, the newest a task that is running (the streaming one), and stored drafts. */
function scenario(count, nowMs) {
  const tasks = [
    makeTask({
      id: STREAMING_TASK_ID,
      title: 'Write the release notes',
      state: 'running',
      sessionID: 'ses_bench',
      runAfter: 1,
      creatorID: owner.id,
      messages: [makeMessage({ role: 'user', text: 'Write the release notes', requestID: '', createdMs: nowMs })],
      atMs: nowMs,
    }),
  ];
  for (let index = 1; index < count; index += 1) {
    const atMs = nowMs - index * 60_000;
    const title = `Conversation ${index}: tidy the release checklist`;
    tasks.push(makeTask({
      id: conversationID(index),
      title,
      state: index % 3 === 0 ? 'review' : 'accepted',
      creatorID: owner.id,
      messages: [makeMessage({ role: 'user', text: title, requestID: '', createdMs: atMs })],
      atMs,
    }));
  }
  // The drafts as the page itself stores them, one for each of the first conversations.
  const drafts = {};
  for (const task of tasks.slice(1, DRAFTS + 1)) {
    drafts[`local:${task.id}`] = { text: draftText(task.title), routing: { kind: 'local' }, requestID: crypto.randomUUID(), files: [] };
  }
  const stored = JSON.stringify({ version: 1, savedAt: nowMs, drafts });
  return { seed: 'empty', users: [owner], testControl: true, records: { tasks, draftsByUser: { [owner.id]: stored } } };
}

function draftText(title) {
  return `draft for ${title} `.repeat(40).slice(0, DRAFT_LENGTH);
}

// The page's clock (animation frames included) is held, so rendering is given real time to end.
const settle = (page) => page.waitForTimeout(100);
const summary = (durations) => `${durations.length} long tasks, worst ${Math.max(0, ...durations).toFixed(1)} ms`;

async function openWorkspace(browser, service) {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 800 } });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  // The page's clock is held, so that the five-second reload runs only when a measurement asks.
  await page.clock.install();
  await page.goto('/');
  await page.locator('.conversation-row').first().waitFor();
  // The jump runs each due timer once, the snapshot reload among them: it is let finish before
  // anything is measured, so that no measurement carries a reload it did not ask for.
  const reloads = new Set();
  page.on('request', (request) => request.url().endsWith('/api/bootstrap') && reloads.add(request));
  for (const done of ['requestfinished', 'requestfailed']) page.on(done, (request) => reloads.delete(request));
  await page.clock.pauseAt(Date.now() + 60_000);
  await settle(page);
  for (let waited = 0; reloads.size > 0 && waited < 150; waited += 1) await page.waitForTimeout(100);
  await page.waitForTimeout(500);
  return { context, page };
}

async function measureTyping(page, busy) {
  // The list draws only the rows near its viewport.
  console.log(`conversation rows drawn: ${await page.locator('.conversation-row').count()}`);
  // A conversation with a stored draft, so typing goes through a store of 200 drafts.
  // A row's name is its title followed by its origin and state.
  await page.getByRole('button', { name: 'Conversation 5: tidy the release checklist · ' }).click();
  const box = page.getByRole('textbox', { name: '会话消息' });
  const loaded = await box.inputValue();
  if (loaded.length !== DRAFT_LENGTH) throw new Error(`the stored draft did not load (${loaded.length} characters)`);
  await box.press('End');

  const type = async (target) => {
    const longTasks = await watchLongTasks(page);
    const startedBusy = await busy();
    const started = performance.now();
    await target.pressSequentially(TYPED);
    const elapsed = performance.now() - started;
    await settle(page);
    return { elapsed, mainThread: (await busy()) - startedBusy, longTasks: await longTasks.take() };
  };
  const composer = await type(box);
  await page.evaluate((text) => {
    const bare = document.createElement('textarea');
    bare.id = 'bench-baseline';
    bare.value = text;
    document.body.append(bare);
  }, loaded);
  const bare = page.locator('#bench-baseline');
  await bare.press('End');
  const baseline = await type(bare);
  await bare.evaluate((element) => element.remove());

  console.log(`typed ${TYPED.length} characters after a ${DRAFT_LENGTH}-character draft`);
  for (const [name, run] of [['composer', composer], ['bare textarea', baseline]]) {
    console.log(`  ${name}: ${run.elapsed.toFixed(0)} ms (main thread ${run.mainThread.toFixed(0)} ms), ${summary(run.longTasks)}`);
  }
  return composer.elapsed / Math.max(1, baseline.elapsed);
}

async function measureReloads(page, busy) {
  const longTasks = await watchLongTasks(page);
  const costs = [];
  for (let reload = 0; reload < RELOADS; reload += 1) {
    const startedBusy = await busy();
    const answered = page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
    await page.clock.runFor(5_000);
    await answered;
    await settle(page);
    await page.waitForTimeout(200);
    costs.push((await busy()) - startedBusy);
  }
  const durations = await longTasks.take();
  console.log(`${RELOADS} snapshot reloads of ${LISTED} conversations: main thread ${costs.map((cost) => cost.toFixed(0)).join(', ')} ms; ${summary(durations)}`);
  return Math.max(0, ...durations) / LONG_TASK_MS;
}

async function measureStreaming(page, busy) {
  await page.getByRole('button', { name: 'Write the release notes · ' }).click();
  const reply = page.locator(`[data-message-id="${REPLY_ID}"]`);
  const costs = [];
  let longTasks;
  let text = '';
  for (let chunk = 1; chunk <= CHUNKS; chunk += 1) {
    text += `${chunk === 1 ? '' : ' '}The release notes gain their paragraph number ${chunk}.`;
    const startedBusy = await busy();
    const sent = await page.request.post('/api/test/task-message', { headers: MARK, data: { taskID: STREAMING_TASK_ID, message: { id: REPLY_ID, text } } });
    if (!sent.ok()) throw new Error(`streaming a chunk failed: ${sent.status()}`);
    const marker = `number ${chunk}.`;
    // Streamed chunks are drawn on the next animation frame, which the held clock gives here.
    for (let frames = 0; (await reply.filter({ hasText: marker }).count()) === 0; frames += 1) {
      if (frames > 200) throw new Error(`chunk ${chunk} was never drawn`);
      await page.clock.runFor(16);
    }
    await settle(page);
    // The first chunk creates the message; the steady cost is that of the later ones.
    if (chunk === 1) longTasks = await watchLongTasks(page);
    else costs.push((await busy()) - startedBusy);
  }
  return { perChunk: mean(costs), longTasks: await longTasks.take() };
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
  const listed = await openWorkspace(browser, await start(LISTED));
  const busyListed = await mainThreadClock(listed.page);
  const typingRatio = await measureTyping(listed.page, busyListed);
  const reloadRatio = await measureReloads(listed.page, busyListed);
  const streamingListed = await measureStreaming(listed.page, busyListed);
  await listed.context.close();

  const few = await openWorkspace(browser, await start(FEW));
  const streamingFew = await measureStreaming(few.page, await mainThreadClock(few.page));
  await few.context.close();
  console.log(`streamed ${CHUNKS} chunks of one reply: main thread per chunk ${streamingListed.perChunk.toFixed(2)} ms with ${LISTED} conversations `
    + `(${summary(streamingListed.longTasks)} after the first chunk), ${streamingFew.perChunk.toFixed(2)} ms with ${FEW} `
    + `(${summary(streamingFew.longTasks)})`);

  console.log(`ratio composer/bare textarea typing time: ${typingRatio.toFixed(2)} (target at most 1.5)`);
  console.log(`ratio worst long task of the reload/${LONG_TASK_MS} ms: ${reloadRatio.toFixed(2)} (target below 1; 0 means no long task)`);
  console.log(`ratio streaming per chunk ${LISTED}/${FEW} conversations: ${(streamingListed.perChunk / Math.max(0.01, streamingFew.perChunk)).toFixed(2)} (target at most 1.5)`);
} finally {
  await browser.close();
  for (const service of services) await service.close();
  rmSync(root, { recursive: true, force: true });
}
