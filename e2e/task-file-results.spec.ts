// The results the stand-in engine's runs leave behind, reached through the page: a workflow step's
// table that stayed on the paired device is retrieved from the inspector and previewed once it has
// arrived, a conversation task's reply file appears when its run ends, and diffs in the inspector
// (a task's diff, a selection in the project's changes) reach the composer as quotes.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const mark = { 'X-Tarnwey-Request': '1' };
const pacing = { stepDelayMs: 100, streamChunkMs: 20, chunkCharacters: 40, remoteRunMs: 300 };
// Runs go through the engine's pacing and the transfer store's 1.5-second polls.
test.describe.configure({ timeout: 60_000 });
const SETTLED = { timeout: 20_000 };

async function bootstrap(page: Page) {
  return (await page.request.get('/api/bootstrap', { headers: mark })).json();
}

async function openDeliverables(page: Page): Promise<Locator> {
  await page.keyboard.press('Control+j');
  const inspector = page.getByRole('complementary', { name: '工作台检视' });
  await inspector.getByRole('tab', { name: /产物/ }).click();
  return inspector;
}

const quoteCard = (page: Page) => page.locator('.composer-area').getByRole('complementary', { name: '待发送的引用' });

test.describe('a collaborative round', () => {
  test.use({ scenario: { engine: { ...pacing, workflow: { plan: 'collaborative' } } } });

  test('its result kept on the paired device is retrieved from the inspector and previewed once complete', async ({ page }) => {
    await page.goto('/');
    await page.getByRole('textbox', { name: '会话消息' }).fill('Collect the weekly figures');
    await page.getByRole('button', { name: '发送消息' }).click();
    await expect(page.getByRole('region', { name: '最终结果' })).toBeVisible(SETTLED);
    const inspector = await openDeliverables(page);
    const fetches: string[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/fetch')) fetches.push(request.postDataJSON().fileID);
    });
    const open = inspector.getByRole('button', { name: '查看文件 处理结果.csv' });
    await open.click();
    const dialog = page.getByRole('dialog', { name: '处理结果.csv' });
    await expect(dialog.getByRole('table')).toContainText('完成任务', SETTLED);
    const workflow = (await bootstrap(page)).workflows.find((each: { title: string }) => each.title === 'Collect the weekly figures');
    const peerRun = workflow.steps.find((step: { id: string }) => step.id === 's2').attempts.at(-1);
    expect(fetches).toEqual([peerRun.outputFiles[0].id]);
    const route = await (await page.request.get(`/api/task-files/remote/${peerRun.executionID}`, { headers: mark })).json();
    expect(route.results.map((file: { state: string }) => file.state)).toEqual(['complete']);
  });
});

test.describe('the demonstration workspace', () => {
  test.use({ scenario: { engine: pacing } });

  async function openReview(page: Page) {
    await page.goto('/');
    await openConversation(page, '整理 0.1.35 的发布说明');
    await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
  }

  test('a task run while the inspector is open lists its reply file, which previews', async ({ page }) => {
    const loaded = page.waitForResponse((reply) => /\/api\/task-files\/local\/[^/]+$/.test(reply.url()));
    await openReview(page);
    const inspector = await openDeliverables(page);
    expect((await (await loaded).json()).results).toEqual([]);
    await expect(inspector.getByRole('button', { name: '预览 任务结果.md' })).toHaveCount(0);
    await page.getByRole('textbox', { name: '会话消息' }).fill('Add the known issues');
    await page.getByRole('button', { name: '发送消息' }).click();
    await inspector.getByRole('button', { name: '预览 任务结果.md' }).click(SETTLED);
    await expect(page.getByRole('dialog', { name: '任务结果.md' })).toContainText('整理 0.1.35 的发布说明');
  });

  test('a task diff and a selection in the project changes reach the composer as quotes', async ({ page }) => {
    const data = await bootstrap(page);
    const review = data.tasks.find((task: { title: string }) => task.title === '整理 0.1.35 的发布说明');
    const directory = data.projects.find((project: { id: string }) => project.id === review.projectID).directory as string;
    const git = (...args: string[]) => execFileSync('git', ['-C', directory, '-c', 'user.name=t', '-c', 'user.email=t@example.org', ...args]);
    git('init', '-q');
    writeFileSync(join(directory, 'CHANGELOG.md'), '# Changes\n- first entry\n');
    git('add', 'CHANGELOG.md');
    git('commit', '-qm', 'start');
    writeFileSync(join(directory, 'CHANGELOG.md'), '# Changes\n- first entry\n- second entry\n- third entry\n');

    await openReview(page);
    const inspector = await openDeliverables(page);
    const card = inspector.locator('.inspector-artifact-card').filter({ hasText: 'docs/release-notes/0.1.35.md' });
    await card.getByRole('button', { name: '引用' }).click();
    await expect(quoteCard(page)).toContainText('docs/release-notes/0.1.35.md');
    await expect(quoteCard(page)).toContainText('+## 新功能');
    await quoteCard(page).getByRole('button', { name: '移除引用' }).click();
    await expect(quoteCard(page)).toBeHidden();

    const changes = inspector.getByRole('region', { name: '项目改动' });
    const body = changes.locator('.diff-body');
    const added = body.getByText('+- second entry', { exact: true });
    await expect(added).toBeVisible(SETTLED);
    await added.evaluate((line) => {
      const range = document.createRange();
      range.selectNodeContents(line);
      document.getSelection()!.removeAllRanges();
      document.getSelection()!.addRange(range);
    });
    await changes.getByRole('button', { name: '引用选区' }).click();
    await expect(quoteCard(page)).toContainText('CHANGELOG.md · 未暂存');
    await expect(quoteCard(page)).toContainText('+- second entry');
    await expect(quoteCard(page)).not.toContainText('third entry');
  });
});
