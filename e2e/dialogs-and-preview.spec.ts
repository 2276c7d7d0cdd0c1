// Small things a newcomer meets: a picture preview opens on the whole picture, the rename dialog
// opens on its field, a conversation that cannot be written shows a send that looks unusable, and
// the export dialog's notes read at the size of the rest of the dialog.
import { crc32, deflateSync } from 'node:zlib';
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';

function task(id: string, title: string, creatorID: string) {
  return {
    id, title, description: title, criteria: '', state: 'accepted', version: 1, sessionID: 'ses_e2e', runAfter: 1,
    messages: [{ id: `${id}-u`, role: 'user', text: title, requestID: '', inputFiles: [], truncated: false }],
    approvals: [], questions: [], creatorID, assigneeID: creatorID, approverID: creatorID, approvalMode: 'ask', model: null,
    reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [], error: null, createdAt: at, updatedAt: at,
  };
}

test.use({
  scenario: {
    seed: 'empty',
    users: [ann],
    records: {
      tasks: [
        task('00000000-0000-4000-8000-000000000b01', 'Own notes', ann.id),
        task('00000000-0000-4000-8000-000000000b02', 'Someone else’s notes', 'user-someone-else'),
      ],
    },
  },
});

/** A grey PNG of the given size: far larger than the preview's area. */
function png(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 0, 0, 0, 0], 8); // 8-bit greyscale
  const rows = Buffer.alloc((width + 1) * height, 0x80);
  for (let row = 0; row < height; row += 1) rows[row * (width + 1)] = 0;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

const open = async (page: Page, title: string) => {
  await page.goto('/');
  await page.locator('.conversation-row').filter({ hasText: title }).click();
  await expect(page.getByRole('heading', { level: 1, name: title })).toBeVisible();
};

test('a picture preview opens at 100% on the whole picture, and a larger zoom scrolls over it', async ({ page }) => {
  await page.goto('/');
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: '添加附件' }).click();
  await (await chooser).setFiles([{ name: 'wide.png', mimeType: 'image/png', buffer: png(2400, 1600) }]);
  await expect(page.getByRole('list', { name: '已选文件' }).getByText('已备妥')).toBeVisible();
  await page.getByRole('button', { name: '预览 wide.png' }).click();
  const dialog = page.getByRole('dialog', { name: 'wide.png' });
  const stage = dialog.locator('.image-viewer-stage');
  const picture = stage.getByRole('img', { name: 'wide.png' });
  await expect(dialog.locator('.image-viewer-zoom output')).toHaveText('100%');
  const fits = () => stage.evaluate((element) => element.scrollWidth <= element.clientWidth + 1 && element.scrollHeight <= element.clientHeight + 1);
  await expect.poll(() => picture.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth)).toBe(2400);
  await expect.poll(fits).toBe(true);
  // Layout sizes, not the box on screen: the dialog may still be scaling in from its opening.
  const size = () => picture.evaluate((element: HTMLImageElement) => ({ width: element.offsetWidth, height: element.offsetHeight }));
  const shown = await size();
  expect(shown.width).toBeGreaterThan(200);
  // The picture keeps its proportions.
  expect(Math.abs(shown.width / shown.height - 1.5)).toBeLessThan(0.02);

  await dialog.getByRole('slider').fill('2');
  await expect(dialog.locator('.image-viewer-zoom output')).toHaveText('200%');
  await expect.poll(fits).toBe(false);
  expect(Math.abs((await size()).width - shown.width * 2)).toBeLessThanOrEqual(1);
});

test('the rename dialog opens with its name field focused and selected', async ({ page }) => {
  await open(page, 'Own notes');
  await page.getByRole('button', { name: '会话操作：Own notes' }).click();
  await page.getByRole('menuitem', { name: /^重命名/ }).click();
  const field = page.getByRole('dialog', { name: '重命名会话' }).getByRole('textbox', { name: '会话名称' });
  await expect(field).toBeFocused();
  expect(await field.evaluate((element: HTMLInputElement) => [element.selectionStart, element.selectionEnd])).toEqual([0, 'Own notes'.length]);
});

test('a conversation that cannot be written shows its send without the accent of a usable one', async ({ page }) => {
  await open(page, 'Own notes');
  const send = page.getByRole('button', { name: '发送消息' });
  await page.getByRole('textbox', { name: '会话消息' }).fill('One more thing');
  await expect(send).toBeEnabled();
  const usable = await send.evaluate((element) => getComputedStyle(element).backgroundColor);

  await page.locator('.conversation-row').filter({ hasText: 'Someone else’s notes' }).click();
  await expect(page.getByRole('textbox', { name: '会话消息' })).toHaveAttribute('placeholder', '会话已完成，点击「新会话」开始新的工作');
  await expect(send).toBeDisabled();
  expect(await send.evaluate((element) => getComputedStyle(element).backgroundColor)).not.toBe(usable);
});

test("the export dialog's notes read at the size of its other text", async ({ page }) => {
  await open(page, 'Own notes');
  await page.getByRole('button', { name: '更多会话操作' }).click();
  await page.getByRole('menuitem', { name: /^导出会话/ }).click();
  const dialog = page.getByRole('dialog', { name: '导出会话' });
  const size = (selector: string) => dialog.locator(selector).first().evaluate((element) => getComputedStyle(element).fontSize);
  await expect(dialog.locator('.conversation-export-notes li').first()).toBeVisible();
  expect(await size('.conversation-export-notes li')).toBe(await size('p.muted'));
  expect(await size('.conversation-export-file')).toBe(await size('p.muted'));
});
