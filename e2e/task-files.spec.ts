// Task files through the page against the stand-in: attachments uploaded from the composer and
// previewed, hostile documents, PDFs that cannot be read, project files saved in place, and the
// service's refusals of unsafe file requests.
import { existsSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';

import { hostileHtml, wordDocument, workbook, writePdfFixtures } from '../service/files/fixtures.mjs';
import { expect, test } from './fixtures';
import { attach, chosen, openPreview } from './fixtures/attachments';
import { installFakeDesktop, nativeCalls } from './fixtures/fake-desktop';
import { scratchFolder } from './fixtures/scratch-folder';

const mark = { 'X-Tarnwey-Request': '1' };
// Each test starts its own service and uploads through the page; the first PDF also loads the
// engine's chunk, worker and decoders. On a loaded machine that takes longer than the default.
test.describe.configure({ timeout: 60_000 });
const ENGINE_LOAD = { timeout: 20_000 };

test('a file attached from the composer is uploaded and previewed', async ({ page }) => {
  await page.goto('/');
  const dialog = await openPreview(page, { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('Meeting notes\nsecond line') });
  await expect(dialog.locator('.office-text')).toHaveText('Meeting notes\nsecond line');
  await expect(dialog).toContainText('附件与成果预览');
});

test('files dropped outside the composer are neither added nor opened by the browser', async ({ page }) => {
  await page.goto('/');
  await expect(page.getByRole('button', { name: '添加附件' })).toBeEnabled();
  const prevented = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['dropped'], 'dropped.txt', { type: 'text/plain' }));
    const target = document.querySelector('aside, nav, header') ?? document.body;
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
    target.dispatchEvent(over);
    const drop = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data });
    target.dispatchEvent(drop);
    return { over: over.defaultPrevented, drop: drop.defaultPrevented, effect: data.dropEffect };
  });
  expect(prevented).toEqual({ over: true, drop: true, effect: 'none' });
  await expect(chosen(page)).toHaveCount(0);
  expect(page.url()).toMatch(/\/$/);
});

// What a drag over the page carries: files as browsers hand them over, or this WebKit's form of
// files from a file manager (their addresses and markup only).
const FROM_FILE_MANAGER = { 'text/uri-list': 'file:///home/mei/report.pdf', 'text/html': '<a href="file:///home/mei/report.pdf">report.pdf</a>' };

/** Drags over the conversation area as a file manager would, and tells what the page made of it. */
function dragOverConversation(page: Page, kind: 'files' | 'addresses') {
  return page.evaluate(
    ([how, addresses]) => {
      const data = new DataTransfer();
      if (how === 'files') data.items.add(new File(['dropped'], 'dropped.txt', { type: 'text/plain' }));
      else for (const [type, value] of Object.entries(addresses)) data.setData(type, value);
      const zone = document.querySelector('.conversation-center .conversation-transcript, .conversation-center')!;
      const { left, top, width, height } = zone.getBoundingClientRect();
      const at = { clientX: left + width / 2, clientY: top + height / 2 };
      zone.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: data, ...at }));
      const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data, ...at });
      zone.dispatchEvent(over);
      return { prevented: over.defaultPrevented, effect: data.dropEffect };
    },
    [kind, FROM_FILE_MANAGER] as const,
  );
}

test.describe('files dragged over a conversation that takes no attachments', () => {
  for (const kind of ['files', 'addresses'] as const) {
    test(`show why while they are over it, and get no drop (${kind})`, async ({ page }) => {
      await page.goto('/');
      await page.locator('.history-row', { hasText: '迁移测试数据库的表结构' }).first().click();
      await expect(page.getByRole('button', { name: '添加附件' })).toBeDisabled();
      expect(await dragOverConversation(page, kind)).toEqual({ prevented: true, effect: 'none' });
      await expect(page.locator('.composer-picker').getByRole('alert')).toHaveText('此旧版会话不支持消息附件，请新建会话后添加。');
      await expect(page.getByText('松开以添加附件')).toHaveCount(0);
    });
  }
});

test('a file-manager drag is caught after an in-page drag whose source was taken away mid-drag', async ({ page }) => {
  await page.goto('/');
  await expect(page.getByRole('button', { name: '添加附件' })).toBeEnabled();
  // A link in a reply is dragged, and the reply is redrawn under it: its dragend never comes.
  await page.evaluate(() => {
    const link = document.createElement('a');
    link.href = 'https://example.com/notes';
    link.textContent = 'notes';
    document.querySelector('.conversation-center')!.append(link);
    link.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
    link.remove();
  });
  expect(await dragOverConversation(page, 'addresses')).toEqual({ prevented: true, effect: 'none' });
  await expect(page.locator('.composer-drop-catcher.is-active')).toBeAttached();
  await expect(page.getByText('松开以添加附件')).toBeVisible();
});

test.describe('with a service that confirms an upload too early', () => {
  test.use({ scenario: { taskFiles: { earlyComplete: 2 } } });

  test('the early "complete" fails, and a retry resumes at the service count', async ({ page }) => {
    await page.goto('/');
    const buffer = Buffer.alloc(100_000, 7);
    await attach(page, [{ name: 'big.bin', mimeType: 'application/octet-stream', buffer }]);
    await expect(chosen(page).getByText('上传进度未确认，请重试原文件。')).toBeVisible();
    await expect(chosen(page).getByText(/上传失败/)).toBeVisible();
    const registered = page.waitForResponse((reply) => reply.url().endsWith('/api/task-files/uploads') && reply.request().method() === 'POST');
    const chunks: number[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/chunk')) chunks.push(JSON.parse(request.postData() ?? '{}').offset);
    });
    await page.getByRole('button', { name: '重试 big.bin' }).click();
    expect(await (await registered).json()).toEqual({ state: 'receiving', receivedBytes: 65_536 });
    await expect(chosen(page).getByText('已备妥')).toBeVisible();
    expect(chunks).toEqual([65_536, 98_304]);
  });
});

test('a hostile Word document shows its text, requests nothing and runs nothing', async ({ page, serviceURL }) => {
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto('/');
  const docx = wordDocument(['Quarterly figures'], hostileHtml(serviceURL));
  const dialog = await openPreview(page, { name: 'report.docx', mimeType: 'application/octet-stream', buffer: docx });
  const word = dialog.locator('.office-word');
  await expect(word).toContainText('Quarterly figures');
  await expect(word).toContainText('Good link');
  // Whatever the document's markup would load starts as it is inserted; one frame later all of it has.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  expect(requests.filter((url) => url.includes('/hostile'))).toEqual([]);
  expect(requests.every((url) => url.startsWith(serviceURL))).toBe(true);
  expect(await page.evaluate(() => (window as unknown as { __hostileRan?: boolean }).__hostileRan)).toBeUndefined();
  await expect(word.locator('script, style, link, meta, base, iframe, object, embed, form, input, button, image, use')).toHaveCount(0);
  const overlay = await word.locator('#hostile-overlay').boundingBox();
  const box = await word.boundingBox();
  expect(overlay && box && overlay.y >= box.y - 1 && overlay.y + overlay.height <= box.y + box.height + 1).toBe(true);
  // The contained overlay still covers the document's own box, so the link is clicked directly.
  await word.getByText('Bad link').dispatchEvent('click');
  expect(await page.evaluate(() => (window as unknown as { __hostileRan?: boolean }).__hostileRan)).toBeUndefined();
});

test.describe('PDF files that cannot be read', () => {
  const folder = scratchFolder('tarnwey-pdf-');
  const fixtures = writePdfFixtures(folder);

  for (const [name, path, text] of [
    ['locked.pdf', fixtures.locked, '此文件已加密，请先在本机解密后再预览。'],
    ['broken.pdf', fixtures.broken, '文件损坏或格式无法读取，请使用系统应用检查。'],
  ] as const) {
    test(`${name} shows its text with a retry`, async ({ page }) => {
      await page.goto('/');
      const dialog = await openPreview(page, { name, mimeType: 'application/pdf', buffer: readFileSync(path) });
      await expect(dialog.getByRole('alert').filter({ hasText: text })).toBeVisible(ENGINE_LOAD);
      await expect(dialog.getByRole('button', { name: '重试' })).toBeVisible();
    });
  }

  test('a readable PDF pages forward with its text layer', async ({ page }) => {
    await page.goto('/');
    const dialog = await openPreview(page, { name: 'long.pdf', mimeType: 'application/pdf', buffer: readFileSync(fixtures.long) });
    await expect(dialog.locator('.textLayer')).toContainText('Page 1', ENGINE_LOAD);
    await dialog.getByRole('button', { name: '下一页' }).click();
    await expect(dialog.locator('.textLayer')).toContainText('Page 2');
    await expect(dialog.getByRole('textbox', { name: '页码' })).toHaveValue('2');
  });

  test('a PDF preview is blurred all around while the page behind it holds still, until it closes', async ({ page }) => {
    await page.goto('/');
    // The connection dot breathes for as long as the live stream is open: a new opacity every 400 ms.
    const dot = page.locator('.connection-status[data-online="true"] .connection-dot');
    const dotOpacity = () => dot.evaluate((element: HTMLElement) => element.style.opacity);
    await expect.poll(dotOpacity, { intervals: [100] }).not.toBe('');
    const dialog = await openPreview(page, { name: 'long.pdf', mimeType: 'application/pdf', buffer: readFileSync(fixtures.long) });
    await expect(dialog.locator('.textLayer')).toContainText('Page 1', ENGINE_LOAD);
    const held = await dotOpacity();
    await page.waitForTimeout(1_000);
    expect(await dotOpacity()).toBe(held);
    const bands = page.locator('.file-preview-surroundings > div');
    await expect(bands).toHaveCount(4);
    for (const band of await bands.all()) await expect(band).toHaveCSS('backdrop-filter', 'blur(6px)');
    // Every side of the window around the dialog lies under a blurred band.
    const box = (await dialog.boundingBox())!;
    const viewport = page.viewportSize()!;
    const outside: [number, number][] = [
      [2, 2],
      [viewport.width - 2, viewport.height - 2],
      [box.x + box.width / 2, box.y / 2],
      [box.x + box.width / 2, (box.y + box.height + viewport.height) / 2],
      [box.x / 2, box.y + box.height / 2],
      [(box.x + box.width + viewport.width) / 2, box.y + box.height / 2],
    ];
    const covered = await page.evaluate((points) => {
      const rects = [...document.querySelectorAll('.file-preview-surroundings > div')].map((band) => band.getBoundingClientRect());
      return points.map(([x, y]) => rects.some((rect) => x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom));
    }, outside);
    expect(covered).toEqual(outside.map(() => true));
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    await expect(page.locator('.file-preview-surroundings')).toHaveCount(0);
    await expect.poll(dotOpacity, { intervals: [100] }).not.toBe(held);
  });
});

async function uploadThroughService(page: Page, name: string, bytes: Buffer): Promise<string> {
  const id = await page.evaluate(() => crypto.randomUUID());
  const sha256 = (await import('node:crypto')).createHash('sha256').update(bytes).digest('hex');
  await page.request.post('/api/task-files/uploads', { headers: mark, data: { id, name, bytes: bytes.length, sha256, mime: 'application/octet-stream' } });
  const done = await page.request.post(`/api/task-files/uploads/${id}/chunk`, { headers: mark, data: { offset: 0, data: bytes.toString('base64') } });
  expect((await done.json()).state).toBe('complete');
  return id;
}

test('an HTML or SVG file downloads instead of rendering, and unsafe project paths are refused', async ({ page }) => {
  await page.goto('/');
  for (const [name, body] of [
    ['page.html', '<script>window.__ran = 1</script><h1>page</h1>'],
    ['logo.svg', '<svg xmlns="http://www.w3.org/2000/svg" onload="window.__ran=1"><rect width="5" height="5"/></svg>'],
  ] as const) {
    const id = await uploadThroughService(page, name, Buffer.from(body));
    const content = await page.request.get(`/api/task-files/uploads/${id}/content`);
    expect(content.headers()['content-disposition']).toMatch(/^attachment;/);
    expect(content.headers()['content-type']).toBe('application/octet-stream');
    expect(content.headers()['x-content-type-options']).toBe('nosniff');
    expect((await page.request.get(`/api/task-files/uploads/${id}/preview`)).status()).toBe(415);
    const other = await page.context().newPage();
    const download = other.waitForEvent('download');
    await other.goto(`/api/task-files/uploads/${id}/content`).catch(() => undefined);
    expect((await download).suggestedFilename()).toBe(name);
    await other.close();
  }
  const bootstrap = await (await page.request.get('/api/bootstrap', { headers: mark })).json();
  const projectID = bootstrap.projects[0].id as string;
  symlinkSync('/etc', join(bootstrap.projects[0].directory as string, 'outside'));
  for (const path of ['..%2F..%2Fetc%2Fpasswd', '%2Fetc%2Fpasswd', 'outside%2Fpasswd']) {
    const reply = await page.request.get(`/api/projects/${projectID}/file/${path}`, { headers: mark });
    expect(await reply.json()).toEqual({ error: 'office_path' });
  }
});

test('a project file edit is saved; a change made behind it is refused and the draft is kept', async ({ page }) => {
  await page.goto('/');
  const bootstrap = await (await page.request.get('/api/bootstrap', { headers: mark })).json();
  const directory = bootstrap.projects[0].directory as string;
  const file = join(directory, 'notes-e2e.txt');
  writeFileSync(file, 'first version\n');
  await page.getByRole('button', { name: '项目文件' }).first().click();
  const browser = page.getByRole('dialog', { name: '项目文件' });
  await browser.getByRole('button', { name: /notes-e2e\.txt/ }).click();
  const preview = page.getByRole('dialog', { name: 'notes-e2e.txt' });
  await expect(preview.locator('.office-text')).toHaveText('first version\n');
  await preview.getByRole('button', { name: '编辑' }).click();
  await preview.getByRole('textbox', { name: '文件内容' }).fill('second version\n');
  await preview.getByRole('button', { name: '保存文件' }).click();
  await expect(preview.getByRole('status').filter({ hasText: '文件已保存' })).toBeVisible();
  expect(readFileSync(file, 'utf8')).toBe('second version\n');

  await preview.getByRole('button', { name: '编辑' }).click();
  await preview.getByRole('textbox', { name: '文件内容' }).fill('my draft\n');
  writeFileSync(file, 'changed behind\n');
  await preview.getByRole('button', { name: '保存文件' }).click();
  await expect(preview.getByRole('alert').filter({ hasText: '文件已被其他程序修改。请保留你的草稿，重新读取后再保存。' })).toBeVisible();
  await expect(preview.getByRole('textbox', { name: '文件内容' })).toHaveValue('my draft\n');
  expect(readFileSync(file, 'utf8')).toBe('changed behind\n');
});

test('with a desktop bridge, save-as asks the save picker, then exports to the chosen path', async ({ page, service }) => {
  const destination = join(service.dataDir, 'saved-copy.txt');
  await installFakeDesktop(page, service, { answers: { choose_task_file_destination: destination, file_applications: ['chrome'] } });
  await page.goto('/');
  const dialog = await openPreview(page, { name: 'plan.txt', mimeType: 'text/plain', buffer: Buffer.from('the plan') });
  await dialog.getByRole('button', { name: '另存为' }).click();
  await expect(dialog.getByRole('status').filter({ hasText: '文件已保存' })).toBeVisible();
  expect(await nativeCalls(page, 'choose_task_file_destination')).toEqual([{ command: 'choose_task_file_destination', args: { name: 'plan.txt' } }]);
  expect(existsSync(destination) && readFileSync(destination, 'utf8')).toBe('the plan');
});

test('a workbook\'s second sheet starts at row 1 and its next part at row 101', async ({ page }) => {
  await page.goto('/');
  const rows = Array.from({ length: 150 }, (_, index) => [`item ${index + 1}`, String(index)]);
  const dialog = await openPreview(page, { name: 'book.xlsx', mimeType: 'application/octet-stream', buffer: workbook({ First: [['a']], Second: rows }) });
  await dialog.getByRole('combobox', { name: '工作表' }).selectOption({ label: 'Second' });
  await expect(dialog.getByText('从第 1 行开始')).toBeVisible();
  await dialog.getByRole('button', { name: '下一部分' }).click();
  await expect(dialog.getByText('从第 101 行开始')).toBeVisible();
  await dialog.getByRole('button', { name: 'item 101' }).click();
  await expect(dialog.getByText('A101: item 101')).toBeVisible();
});

test('a search with 250 matches paints 200 and shows 200+', async ({ page }) => {
  await page.goto('/');
  const dialog = await openPreview(page, { name: 'many.txt', mimeType: 'text/plain', buffer: Buffer.from('needle '.repeat(250)) });
  await expect(dialog.locator('.office-text')).toContainText('needle');
  await dialog.getByRole('searchbox', { name: '查找本页内容' }).fill('NEEDLE');
  await expect(dialog.locator('.office-search output')).toHaveText('200+');
  expect(await page.evaluate(() => [...(CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get('office-search')!].length)).toBe(200);
});
