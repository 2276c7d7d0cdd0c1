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
    // Read from one layout, since the parts of the reply above may still be drawn and move it.
    const [box, line] = await item.evaluate((element) => [element.querySelector('input')!.getBoundingClientRect(), element.getBoundingClientRect()]
      .map(({ y, height }) => ({ y, height })));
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

test("the collaborative round's trail reads its executions, then its handoff with its devices and state, and lists its files apart", async ({ page }) => {
  await open(page, '整理 Q3 客户反馈并生成分析表');
  const round = page.locator('.workflow-conversation[data-round-current="true"]');
  await round.getByRole('region', { name: '任务进展' }).getByRole('button', { name: /过程记录/ }).click();
  const trail = round.locator('.journey-trail');
  const past = trail.getByRole('button', { name: /^历史阶段/ });
  if (await past.count()) await past.click();
  const stages = trail.locator('.journey-stage');
  await expect(stages.filter({ hasText: '汇总分析结论' })).toHaveCount(1);
  const kinds = await stages.evaluateAll((elements) => elements.map((element) => JSON.parse(element.getAttribute('data-journey-stage') ?? '[]')[0]));
  expect(kinds.at(-1)).toBe('handoff');
  expect(kinds.indexOf('handoff')).toBe(kinds.filter((kind) => kind === 'execution').length);
  const handoff = stages.last();
  await expect(handoff.locator('.journey-stage-title')).toHaveText('统计分类数据');
  await expect(handoff.locator('.journey-stage-line')).toHaveText(/^[^·]+ → [^·]+ · 已完成$/);

  // The received table: a row of its own without a list bullet, its name apart from its size.
  await round.getByRole('button', { name: '取回并预览 处理结果.csv' }).click();
  const preview = page.getByRole('dialog', { name: /处理结果\.csv/ });
  await expect(preview).toBeVisible();
  await preview.press('Escape');
  await expect(preview).toHaveCount(0);
  const file = trail.locator('.activity-file').filter({ hasText: '处理结果.csv' });
  await expect(file).toBeVisible();
  expect(await file.evaluate((element) => getComputedStyle(element).listStyleType)).toBe('none');
  const name = (await file.locator('.activity-file-name').boundingBox())!;
  const size = (await file.locator('.activity-file-size').boundingBox())!;
  expect(size.x - (name.x + name.width)).toBeGreaterThanOrEqual(4);
});

for (const theme of ['light', 'dark']) {
  test(`the knowledge card's head lays out the name and the revision apart, the revision muted and smaller (${theme})`, async ({ page }) => {
    await page.addInitScript((chosen) => localStorage.setItem('tarnwey.ui.theme', chosen), theme);
    await page.setViewportSize({ width: 1280, height: 840 });
    await open(page, '整理 Q3 客户反馈并生成分析表');
    await page.locator('.rail-toggle').click();
    const card = page.locator('.inspector-knowledge-item').filter({ hasText: '导入器的设计说明' });
    await expect(card).toBeVisible({ timeout: 20_000 });
    const name = card.locator('.inspector-knowledge-name');
    const revision = card.locator('.inspector-knowledge-revision');
    // Both boxes come from one layout: the inspector's sections above the card still load and move
    // it, so two separate reads can see it in two places.
    const boxes = await card.evaluate((element) => {
      const box = (selector: string) => element.querySelector(selector)!.getBoundingClientRect();
      const [nameBox, revisionBox] = [box('.inspector-knowledge-name'), box('.inspector-knowledge-revision')];
      return {
        gap: revisionBox.x - (nameBox.x + nameBox.width),
        centres: Math.abs(nameBox.y + nameBox.height / 2 - (revisionBox.y + revisionBox.height / 2)),
      };
    });
    expect(boxes.gap).toBeGreaterThanOrEqual(4);
    // On one line.
    expect(boxes.centres).toBeLessThan(3);
    const style = (locator: typeof name) => locator.evaluate((element) => {
      const computed = getComputedStyle(element);
      return { size: computed.fontSize, color: computed.color };
    });
    const [nameStyle, revisionStyle] = [await style(name), await style(revision)];
    expect([nameStyle.size, revisionStyle.size]).toEqual(['12px', '10px']);
    expect(revisionStyle.color).not.toBe(nameStyle.color);
  });
}

test.describe('in English', () => {
  test.use({ viewport: { width: 1280, height: 800 } });
  test.beforeEach(async ({ page }) => {
    await page.addInitScript(() => localStorage.setItem('tarnwey.ui.language', 'en'));
  });

  test('counts, separators and finished states read right, and a stopped row keeps room for its title', async ({ page }) => {
    await page.goto('/');
    const stopped = page.locator('.history-row').filter({ hasText: '为设置页补充键盘操作说明' });
    await expect(stopped.locator('.conversation-item-state')).toHaveText('Execution stopped');
    // The state's text is whole in the box that would cut it with an ellipsis, measured to the
    // fraction of a pixel (whole-pixel widths round a cut of a twentieth of a pixel away), and the
    // title beside it keeps room for a few characters.
    const widths = await stopped.evaluate((row) => {
      const meta = row.querySelector<HTMLElement>('.conversation-item-meta')!;
      const text = document.createRange();
      text.selectNodeContents(meta);
      const title = row.querySelector<HTMLElement>('.conversation-title-text')!;
      return {
        box: meta.getBoundingClientRect().width,
        text: text.getBoundingClientRect().width,
        title: title.getBoundingClientRect().width,
        font: parseFloat(getComputedStyle(title).fontSize),
      };
    });
    expect(widths.text).toBeGreaterThan(0);
    expect(widths.text).toBeLessThanOrEqual(widths.box);
    expect(widths.title).toBeGreaterThanOrEqual(5 * widths.font);

    await page.locator('.conversation-row').filter({ hasText: '把 CSV 导入改为流式解析' }).click();
    await expect(page.locator('.task-telemetry summary')).toHaveText('Usage and todo list · 3 / 4 done');

    await page.locator('.conversation-row').filter({ hasText: '整理 Q3 客户反馈并生成分析表' }).click();
    const round = page.locator('.workflow-conversation[data-round-current="true"]');
    await expect(round).toContainText('Handoffs: 1');
    await round.getByRole('region', { name: 'Progress' }).getByRole('button', { name: /Process record/ }).click();
    const trail = round.locator('.journey-trail');
    const past = trail.getByRole('button', { name: /^Earlier stages/ });
    if (await past.count()) await past.click();
    await expect(trail.locator('.journey-stage-line').filter({ hasText: 'Depends on: ' }).first()).toBeVisible();
    expect((await trail.locator('.journey-stage-line').allInnerTexts()).join('\n')).not.toMatch(/[：、]/);

    await round.getByRole('button', { name: 'Retrieve and preview 处理结果.csv' }).click();
    await page.keyboard.press('Escape');
    const group = trail.locator('.transfer-group');
    await expect(group.locator('.transfer-group-state')).toHaveText('Completed');
    await expect(group.locator('.transfer-group-title')).toHaveText(/^From .+ · Files: 1/);
  });
});
