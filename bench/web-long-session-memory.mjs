// Memory over a long session: every preview kind (table, Word, PDF, image, text) opened and closed
// 20 times from the composer's attachments, then 50 conversations switched through, twice. The JS
// heap (after a forced collection), the page's DOM nodes, event listeners and live workers, and the
// renderer processes' PSS (/proc/<pid>/smaps_rollup) are reported when the page is ready, after
// one opening of each kind (the lazily loaded views and pdf.js are in by then), and at the end.
// The growth from the warmed-up page to the end is the session's (target under 50 MB); a worker
// still alive after the last preview closed, or DOM nodes that grow with the openings, show a
// preview that keeps what it no longer shows. Absolute figures are reported, never asserted.
// Run `npm run build:web` first.
//   node bench/web-long-session-memory.mjs [dist directory]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { pdfDocument, wordDocument } from '../service/files/fixtures.mjs';
import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser } from './page-clock.mjs';

const OPENINGS = 20;
const CONVERSATIONS = 50;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));
const MB = 1024 * 1024;

/** Each preview kind: its file, and what shows it has drawn its content. */
function previewFiles(root) {
  const csv = ['名称,数量,单价', ...Array.from({ length: 400 }, (_, row) => `物品 ${row},${row % 17},${(row * 3.5).toFixed(2)}`)].join('\n');
  const files = [
    { name: 'table.csv', bytes: Buffer.from(csv), drawn: '.office-table' },
    { name: 'report.docx', bytes: wordDocument(Array.from({ length: 200 }, (_, index) => `第 ${index} 段：长会话里反复打开的文档。`)), drawn: '.office-word' },
    { name: 'long.pdf', bytes: pdfDocument(40), drawn: '.pdf-page[data-drawn="1"]' },
    { name: 'picture.png', bytes: readFileSync(join(import.meta.dirname, '..', 'resources', 'icons', '128x128@2x.png')), drawn: '.image-viewer-stage img' },
    { name: 'notes.txt', bytes: Buffer.from(Array.from({ length: 2_000 }, (_, line) => `第 ${line} 行 notes`).join('\n')), drawn: '.office-text' },
  ];
  for (const file of files) {
    file.path = join(root, file.name);
    writeFileSync(file.path, file.bytes);
  }
  return files;
}

/** The PSS of the browser's renderer processes, in bytes, from the kernel's own accounting. */
async function rendererPss(browser) {
  const session = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    let total = 0;
    for (const { type, id } of processInfo) {
      if (type !== 'renderer') continue;
      try {
        const rollup = readFileSync(`/proc/${id}/smaps_rollup`, 'utf8');
        total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) * 1024;
      } catch {
        // A renderer that ended meanwhile has no memory left to count.
      }
    }
    return total;
  } finally {
    await session.detach();
  }
}

async function snapshot(browser, page, cdp) {
  // Caches the renderer would drop under memory pressure (decoded images, fonts, the compositor's
  // tiles) are not what the session keeps: they are let go before the figures are read.
  await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((entry) => entry.name === name)?.value ?? 0;
  return { heap: metric('JSHeapUsedSize'), nodes: metric('Nodes'), listeners: metric('JSEventListeners'), workers: page.workers().map((worker) => new URL(worker.url()).pathname.split('/').pop()), pss: await rendererPss(browser) };
}

const describe = (label, figures) =>
  `${label}: JS heap ${(figures.heap / MB).toFixed(1)} MB, ${figures.nodes} DOM nodes, ${figures.listeners} listeners, `
  + `workers [${figures.workers.join(', ')}], renderer PSS ${(figures.pss / MB).toFixed(1)} MB`;

async function previewOnce(page, file) {
  await page.getByRole('button', { name: `预览 ${file.name}` }).click();
  const dialog = page.getByRole('dialog', { name: file.name });
  await dialog.locator(file.drawn).first().waitFor({ timeout: 30_000 });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached', timeout: 10_000 });
}

/** Moves the history list's scroller by most of its height (or to the top); false at its end. */
function scrollHistory(page, toTop) {
  return page.evaluate((top) => {
    let scroller = document.querySelector('.history-row')?.parentElement ?? null;
    while (scroller && scroller.scrollHeight <= scroller.clientHeight) scroller = scroller.parentElement;
    if (!scroller) return false;
    const before = scroller.scrollTop;
    scroller.scrollTop = top ? 0 : before + scroller.clientHeight * 0.8;
    return scroller.scrollTop !== before;
  }, toTop);
}

/**
 * Opens each of `expected` conversations of the (windowed) history list once, paging down the list
 * and back to its top when rows were missed; the number opened.
 */
async function switchThrough(page, expected) {
  await scrollHistory(page, true);
  const opened = new Set();
  for (let stalls = 0; opened.size < expected && stalls < 4; ) {
    const keys = await page.$$eval('.history-row', (rows) => rows.map((row) => row.dataset.conversationKey ?? ''));
    const fresh = keys.filter((key) => key && !opened.has(key));
    for (const key of fresh) {
      opened.add(key);
      const row = `.history-row[data-conversation-key=${JSON.stringify(key)}]`;
      await page.locator(`${row} .conversation-item`).click();
      await page.locator(`${row} .conversation-item[aria-current="page"]`).waitFor({ timeout: 10_000 });
    }
    if (fresh.length > 0) continue;
    if (!(await scrollHistory(page, false))) {
      await scrollHistory(page, true);
      stalls += 1;
    }
    // The windowed list draws the rows that come into view on its next frame.
    await page.waitForFunction((known) => [...document.querySelectorAll('.history-row')].some((row) => !known.includes(row.dataset.conversationKey)), [...opened], { timeout: 5_000 }).catch(() => {});
  }
  return opened.size;
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-memory-'));
const browser = await launchBenchBrowser();
let service;
try {
  const files = previewFiles(root);
  service = await startServer({
    dataDir: join(root, 'data'),
    distDir,
    scenario: { seed: 'empty', users: [owner], testControl: true, manyConversations: { count: CONVERSATIONS } },
  });
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 900 } });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto('/');
  const conversations = page.locator('.conversation-item');
  await conversations.first().waitFor();
  const ready = await snapshot(browser, page, cdp);
  console.log(describe('ready', ready));

  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: '添加附件' }).click();
  await (await chooser).setFiles(files.map((file) => file.path));
  await page.locator('.task-file-item', { hasText: '已备妥' }).nth(files.length - 1).waitFor({ timeout: 60_000 });
  for (const file of files) await previewOnce(page, file);
  const warm = await snapshot(browser, page, cdp);
  console.log(describe('after one preview of each kind', warm));

  const started = performance.now();
  for (let round = 1; round < OPENINGS; round += 1) for (const file of files) await previewOnce(page, file);
  const previewed = await snapshot(browser, page, cdp);
  console.log(describe(`after ${OPENINGS} previews of each kind`, previewed));

  let count = 0;
  for (let pass = 0; pass < 2; pass += 1) count = await switchThrough(page, CONVERSATIONS);
  const end = await snapshot(browser, page, cdp);
  console.log(describe(`after switching through ${count} conversations twice`, end));
  console.log(`session took ${((performance.now() - started) / 1000).toFixed(0)} s`);
  const growth = (key) => ((end[key] - warm[key]) / MB).toFixed(1);
  console.log(`growth from the warmed-up page to the end: JS heap ${growth('heap')} MB, renderer PSS ${growth('pss')} MB (target under 50 MB); `
    + `from the ready page: JS heap ${((end.heap - ready.heap) / MB).toFixed(1)} MB, renderer PSS ${((end.pss - ready.pss) / MB).toFixed(1)} MB; `
    + `workers alive after the last preview closed: ${end.workers.length} [${end.workers.join(', ')}]`);
  await context.close();
} finally {
  await browser.close();
  await service?.close();
  rmSync(root, { recursive: true, force: true });
}
