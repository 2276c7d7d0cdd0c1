// What a round of a new conversation keeps once it has ended, through the page: the whole reply as
// its final result and in the export, the text streamed before a stop in the step detail, the files
// attached to the request, and the reply file among the inspector's deliverables.
import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const currentRound = (page: Page) => page.locator('.workflow-conversation[data-round-current="true"]');
const SETTLED = { timeout: 20_000 };
// The reply's first and last lines: a round that keeps only the first line loses the rest.
const LAST_LINE = '如需调整，可以继续发送补充说明。';

test.describe.configure({ timeout: 60_000 });

async function send(page: Page, text: string) {
  await composer(page).fill(text);
  await page.getByRole('button', { name: '发送消息' }).click();
  await expect(page.getByRole('heading', { level: 1, name: text })).toBeVisible();
}

async function exported(page: Page): Promise<string> {
  await page.keyboard.press('Control+k');
  const palette = page.getByRole('dialog', { name: '快速访问' });
  await expect(palette).toBeVisible();
  await page.keyboard.type('导出会话');
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: '导出会话' });
  const download = page.waitForEvent('download');
  await dialog.getByRole('button', { name: '下载导出文件' }).click();
  return readFileSync((await (await download).path())!, 'utf8');
}

test.describe('with a quick engine', () => {
  test.use({ scenario: { engine: { stepDelayMs: 100, streamChunkMs: 20, chunkCharacters: 40 } } });

  test('a finished round shows the whole reply as its result and in the export, and lists its reply file', async ({ page }) => {
    await page.goto('/');
    await send(page, 'Summarise the changes');
    const result = page.getByRole('region', { name: '最终结果' });
    await expect(result).toContainText(LAST_LINE, SETTLED);
    await expect(result.locator('ol > li')).toHaveText(['确认了目标和验收条件；', '完成了所需的修改，并保持了现有行为；', '运行了相关检查，结果正常。']);
    const text = await exported(page);
    expect(text).toContain('收到：「Summarise the changes」。');
    expect(text).toContain('3. 运行了相关检查，结果正常。');
    expect(text).toContain(LAST_LINE);
    await page.keyboard.press('Escape');

    await page.keyboard.press('Control+j');
    const inspector = page.getByRole('complementary', { name: '工作台检视' });
    await inspector.getByRole('tab', { name: /产物/ }).click();
    await expect(inspector.getByRole('button', { name: '查看文件 任务结果.md' })).toBeVisible(SETTLED);
  });

  test('files attached to a request show on the request and are listed in the export', async ({ page }) => {
    await page.goto('/');
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: '添加附件' }).click();
    await (await chooser).setFiles([{ name: 'brief.txt', mimeType: 'text/plain', buffer: Buffer.from('the format of the report') }]);
    await expect(page.getByRole('list', { name: '已选文件' }).getByText('已备妥')).toBeVisible();
    await send(page, 'Write the report');
    await expect(page.getByRole('region', { name: '最终结果' })).toContainText(LAST_LINE, SETTLED);
    const request = currentRound(page).locator('.chat-message.user').first();
    await expect(request.getByRole('button', { name: '预览 brief.txt' })).toBeVisible();
    expect(await exported(page)).toContain('brief.txt (24 bytes; application/octet-stream)');
  });
});

test.describe('with a slow engine', () => {
  test.use({ scenario: { engine: { stepDelayMs: 1_000, streamChunkMs: 300, chunkCharacters: 6 } } });

  test('a stop keeps the streamed text in the step detail', async ({ page }) => {
    await page.goto('/');
    await send(page, 'Run a long job');
    const live = page.locator('.workflow-live-text').first();
    await expect(live).toContainText('收到', SETTLED);
    await page.locator('button.stop-message').click();
    await expect(page.locator('button.stop-message')).toBeHidden(SETTLED);

    await currentRound(page).locator('.activity-toggle').click();
    const result = currentRound(page).getByRole('article', { name: '本步骤的结果' });
    await expect(result).toContainText('收到：「Run a long job」');
    await currentRound(page).getByText('查看步骤要求与执行记录').click();
    await currentRound(page).getByText('模型回复原文').click();
    await expect(currentRound(page).locator('.workflow-trace pre')).toContainText('收到：「Run a long job」');
  });
});
