// Task files in the page, at a device scale factor of 2, each against a bare loop in the same page:
//   - paging through 30 pages of a 200-page PDF with "下一页" in the preview (from the click to the
//     page drawn with its text layer), against pdf.js drawing the same 30 pages (canvas and text
//     layer, same scale and pixel ratio) in series;
//   - a 64 MiB attachment uploaded through the composer (from the file chosen to "已备妥"; this
//     includes the draft saving that every progress step causes), against hashing the same bytes
//     and posting the same 32 KiB chunks in series (target at most 1.5).
// The five-second snapshot reload is held (its requests never answer) and no change notice is
// sent while measuring; the main-thread time of five seconds with the reload running is reported
// beside. Long tasks (over 50 ms, the browser's own definition) are counted. Absolute times are
// reported, never asserted; the upload ratio is printed last. Run `npm run build:web` first.
//   node bench/web-task-files.mjs [dist directory] [pdf|upload]   (both by default)
import { readFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { pdfDocument } from '../service/files/fixtures.mjs';
import { startServer } from '../service/http/server.mjs';
import { launchBenchBrowser, mainThreadClock, watchLongTasks } from './page-clock.mjs';

const PAGES = 30;
const UPLOAD_BYTES = 64 * 1024 * 1024;
const MARK = { 'X-Tarnwey-Request': '1' };
const owner = { id: 'user-bench', name: 'Bench', username: 'bench', password: 'correct horse battery', owner: true };
const distDir = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));
const only = process.argv[3];
const engine = join(import.meta.dirname, '..', 'node_modules', 'pdfjs-dist', 'build');

async function open(browser, service) {
  const context = await browser.newContext({ baseURL: service.url, viewport: { width: 1280, height: 900 }, deviceScaleFactor: 2 });
  const signIn = await context.request.post('/api/auth/login', { headers: MARK, data: { username: owner.username, password: owner.password } });
  if (!signIn.ok()) throw new Error(`sign-in failed: ${signIn.status()}`);
  const page = await context.newPage();
  // The bare loops load the same engine under an address of the page's own origin.
  await page.route('**/bench-engine/*', (route) =>
    route.fulfill({ contentType: 'text/javascript', body: readFileSync(join(engine, route.request().url().endsWith('worker.mjs') ? 'pdf.worker.min.mjs' : 'pdf.min.mjs')) }),
  );
  await page.goto('/');
  const busy = await mainThreadClock(page);
  const before = await busy();
  await page.waitForTimeout(5_000);
  const withReload = (await busy()) - before;
  await page.request.post('/api/test/delays', { headers: MARK, data: { method: 'GET', path: '/bootstrap', delayMs: null } });
  return { context, page, busy, withReload };
}

async function attach(page, path) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: '添加附件' }).click();
  await (await chooser).setFiles(path);
}

async function pdfPaging(page, path) {
  // The preview's own address of the uploaded PDF, as the viewer requests it.
  let previewPath = null;
  page.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.endsWith('/preview')) previewPath ??= pathname;
  });
  await attach(page, path);
  await page.getByText('已备妥').waitFor({ timeout: 60_000 });
  await page.getByRole('button', { name: '预览 long.pdf' }).click();
  const dialog = page.getByRole('dialog', { name: 'long.pdf' });
  await dialog.locator('.pdf-page[data-drawn="1"]').waitFor();
  const longTasks = await watchLongTasks(page);
  // Clicked inside the page, as the bare loop runs there too: no round trip to the driver between pages.
  const ours = await page.evaluate(async (pages) => {
    const preview = document.querySelector('dialog[open].file-preview-modal');
    const next = [...preview.querySelectorAll('button')].find((button) => button.textContent === '下一页');
    const started = performance.now();
    for (let number = 2; number <= pages + 1; number += 1) {
      next.click();
      await new Promise((done) => {
        const check = () => (preview.querySelector(`.pdf-page[data-drawn="${number}"]`) ? done() : requestAnimationFrame(check));
        check();
      });
    }
    return performance.now() - started;
  }, PAGES);
  const oursLong = await longTasks.take();
  const geometry = await dialog.locator('.pdf-page canvas').evaluate((canvas) => ({ css: canvas.getBoundingClientRect().width, pixels: canvas.width }));
  await page.keyboard.press('Escape');
  const bareLong = await watchLongTasks(page);
  const bare = await page.evaluate(async ({ url, pages, geometry: shape }) => {
    const pdfjs = await import('/bench-engine/pdf.mjs');
    pdfjs.GlobalWorkerOptions.workerSrc = '/bench-engine/pdf.worker.mjs';
    // The viewer's own options: the same character maps, standard fonts and decoders.
    const assets = '/api/office-assets/';
    const task = pdfjs.getDocument({
      url,
      withCredentials: true,
      enableXfa: false,
      cMapUrl: `${assets}cmaps/`,
      cMapPacked: true,
      standardFontDataUrl: `${assets}standard_fonts/`,
      wasmUrl: `${assets}wasm/`,
    });
    const pdf = await task.promise;
    const stage = document.createElement('div');
    document.body.append(stage);
    const started = performance.now();
    for (let number = 2; number <= pages + 1; number += 1) {
      const page = await pdf.getPage(number);
      const scale = shape.css / page.getViewport({ scale: 1 }).width;
      const viewport = page.getViewport({ scale });
      const ratio = shape.pixels / shape.css;
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(viewport.width * ratio);
      canvas.height = Math.ceil(viewport.height * ratio);
      const text = document.createElement('div');
      stage.replaceChildren(canvas, text);
      const layer = new pdfjs.TextLayer({ textContentSource: page.streamTextContent(), container: text, viewport });
      await Promise.all([page.render({ canvas, viewport, transform: [ratio, 0, 0, ratio, 0, 0] }).promise, layer.render()]);
      await new Promise((done) => requestAnimationFrame(done));
    }
    const elapsed = performance.now() - started;
    stage.remove();
    await task.destroy();
    return elapsed;
  }, { url: previewPath, pages: PAGES, geometry });
  const bareLongTasks = await bareLong.take();
  console.log(`PDF paging: ${PAGES} pages with "下一页" ${ours.toFixed(0)} ms (${(ours / PAGES).toFixed(1)} ms a page, ${oursLong.length} long tasks); `
    + `bare pdf.js loop ${bare.toFixed(0)} ms (${(bare / PAGES).toFixed(1)} ms a page, ${bareLongTasks.length} long tasks); ratio ${(ours / bare).toFixed(2)}`);
}

async function upload(page, path) {
  await page.evaluate(() => {
    window.__start = 0;
    window.__end = 0;
    document.addEventListener('change', () => (window.__start = performance.now()), true);
    new MutationObserver(() => {
      const items = [...document.querySelectorAll('.task-file-item')];
      if (!window.__end && items.some((item) => item.textContent.includes('big.bin') && item.textContent.includes('已备妥'))) window.__end = performance.now();
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const longTasks = await watchLongTasks(page);
  await attach(page, path);
  await page.waitForFunction(() => window.__end > 0, undefined, { timeout: 600_000, polling: 200 });
  const ours = await page.evaluate(() => window.__end - window.__start);
  const oursLong = await longTasks.take();
  const bareLong = await watchLongTasks(page);
  const bare = await page.evaluate(async (size) => {
    const bytes = new Uint8Array(size);
    for (let index = 0; index < size; index += 1) bytes[index] = index % 251;
    const file = new Blob([bytes]);
    const headers = { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' };
    const started = performance.now();
    const data = new Uint8Array(await file.arrayBuffer());
    const digest = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', data)), (byte) => byte.toString(16).padStart(2, '0')).join('');
    const id = crypto.randomUUID();
    await fetch('/api/task-files/uploads', { method: 'POST', headers, body: JSON.stringify({ id, name: 'bare.bin', bytes: size, sha256: digest, mime: 'application/octet-stream' }) });
    for (let offset = 0; offset < size; offset += 32_768) {
      const chunk = data.subarray(offset, offset + 32_768);
      let binary = '';
      for (let index = 0; index < chunk.length; index += 0x8000) binary += String.fromCharCode(...chunk.subarray(index, index + 0x8000));
      await (await fetch(`/api/task-files/uploads/${id}/chunk`, { method: 'POST', headers, body: JSON.stringify({ offset, data: btoa(binary) }) })).json();
    }
    return performance.now() - started;
  }, UPLOAD_BYTES);
  const bareLongTasks = await bareLong.take();
  console.log(`upload of 64 MiB: composer ${ours.toFixed(0)} ms (${oursLong.length} long tasks, worst ${Math.max(0, ...oursLong).toFixed(0)} ms); `
    + `bare loop ${bare.toFixed(0)} ms (${bareLongTasks.length} long tasks)`);
  return ours / bare;
}

const root = mkdtempSync(join(tmpdir(), 'tarnwey-bench-'));
const browser = await launchBenchBrowser();
let service;
try {
  const pdfPath = join(root, 'long.pdf');
  writeFileSync(pdfPath, pdfDocument(200));
  const uploadPath = join(root, 'big.bin');
  const big = Buffer.alloc(UPLOAD_BYTES);
  for (let index = 0; index < UPLOAD_BYTES; index += 1) big[index] = index % 251;
  writeFileSync(uploadPath, big);
  service = await startServer({ dataDir: join(root, 'data'), distDir, scenario: { seed: 'empty', users: [owner], testControl: true } });
  const session = await open(browser, service);
  console.log(`beside: main thread ${(session.withReload / 5).toFixed(1)} ms/s with the five-second reload running`);
  if (only !== 'upload') await pdfPaging(session.page, pdfPath);
  if (only !== 'pdf') {
    const ratio = await upload(session.page, uploadPath);
    console.log(`ratio upload composer/bare loop: ${ratio.toFixed(2)} (target at most 1.5)`);
  }
  await session.context.close();
} finally {
  await browser.close();
  await service?.close();
  rmSync(root, { recursive: true, force: true });
}
