// The seeded demonstration as a newcomer sees it: a reply that uses the whole of markdown after
// its reasoning and tool calls, and the collaborative round with its handoff and delivered files.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

test.describe.configure({ timeout: 60_000 });

async function open(page: Page, title: string) {
  await page.goto('/');
  await page.locator('.conversation-row').filter({ hasText: title }).click();
  await expect(page.getByRole('heading', { level: 1, name: title })).toBeVisible();
}

test('the markdown reply shows headings, a table, a highlighted code block and a task list whose boxes sit on their lines', async ({ page }) => {
  await open(page, '把 CSV 导入改为流式解析');
  const reply = page.locator('.message-markdown').filter({ hasText: '改动概览' });
  await expect(reply.getByRole('heading', { name: '改动概览' })).toBeVisible();
  await expect(reply.getByRole('table')).toContainText('src/import/stream.ts');
  await expect(reply.locator('pre .hljs-keyword').first()).toBeVisible();
  const items = reply.locator('.task-list-item');
  await expect(items).toHaveCount(3);
  await expect(items.locator('input[type="checkbox"]:checked')).toHaveCount(2);
  for (const item of await items.all()) {
    const box = (await item.locator('input').boundingBox())!;
    const line = (await item.boundingBox())!;
    // One line per item: the box lies within the item's single line, left of its text.
    expect(line.height).toBeLessThan(box.height * 2.5);
    expect(box.y).toBeGreaterThanOrEqual(line.y - 1);
    expect(box.y + box.height).toBeLessThanOrEqual(line.y + line.height + 1);
  }
  // The reasoning and the tool calls are behind the conversation's activity line.
  await page.getByRole('region', { name: '任务进展' }).getByRole('button', { name: '过程记录' }).click();
  await expect(page.locator('.trace-reasoning')).toHaveCount(1);
  await expect(page.locator('.trace-tool')).toHaveCount(2);
  await expect(page.locator('.trace-tool').first()).toContainText('src/import/csv.ts');
});

test('the collaborative round shows its handoff and its result files', async ({ page }) => {
  await open(page, '整理 Q3 客户反馈并生成分析表');
  const round = page.locator('.workflow-conversation[data-round-current="true"]');
  await expect(round.getByRole('region', { name: '最终结果' })).toContainText('大文件导入是下季度最值得投入的方向');
  await expect(round).toContainText('1 次交接');
  await expect(round.getByRole('button', { name: /交付说明\.md/ }).first()).toBeVisible();
});
