// The attention page against the stand-in service: items, filters, preferences and sounds in a
// browser, and the notifications relayed to a fake desktop bridge.
import { randomUUID } from 'node:crypto';

import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { installFakeDesktop, nativeCalls, queueNotificationTarget } from './fixtures/fake-desktop';

const mark = { 'X-Tarnwey-Request': '1' };
const at = '2026-12-13T08:00:00.000Z';

const task = (title: string, state: string) => ({
  id: randomUUID(),
  title,
  description: title,
  criteria: '',
  state,
  version: 1,
  sessionID: `ses_${state}`,
  runAfter: 1,
  messages: [{ id: randomUUID(), role: 'user', text: title, requestID: '', inputFiles: [], truncated: false }],
  approvals: [],
  questions: [],
  creatorID: 'someone',
  assigneeID: 'someone',
  approverID: 'someone',
  approvalMode: 'ask',
  model: null,
  reasoningEffort: null,
  projectID: null,
  inputFiles: [],
  artifacts: [],
  error: null,
  createdAt: at,
  updatedAt: at,
});

const approval = task('部署到预发布环境', 'waiting_approval');
const review = task('整理发布说明', 'review');
const failed = task('升级构建工具链', 'failed');

// Through the settings area, which the "更多" menu opens on its diagnostics view.
async function showAttentionView(page: Page) {
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.locator('.settings-nav').getByRole('button', { name: /待办中心/ }).click();
  await expect(page.getByRole('region', { name: '待办中心' })).toBeVisible();
}

async function openAttentionView(page: Page) {
  await page.goto('/');
  await showAttentionView(page);
}

const filters = (page: Page) => page.getByRole('group', { name: '待办分类' }).getByRole('button');
const cards = (page: Page) => page.locator('.attention-card');

test.describe('in a browser', () => {
  test.use({ scenario: { records: { tasks: [approval, review, failed] } } });

  test('a waiting approval shows on the page and its card opens the conversation', async ({ page }) => {
    await openAttentionView(page);
    await expect(page.locator(`[data-attention-key="approval:local:${approval.id}"]`)).toContainText('部署到预发布环境');
    // Every filter counts all items; "review" (and "completed": the demonstration's two finished workflows) items show under "全部" only.
    await expect(filters(page)).toHaveText(['全部5', '待审批1', '待回答0', '执行中断0', '需要检查1']);
    await expect(cards(page).filter({ hasText: '整理发布说明' })).toHaveCount(1);
    await filters(page).filter({ hasText: '待审批' }).click();
    await expect(filters(page).filter({ hasText: '待审批' })).toHaveAttribute('aria-pressed', 'true');
    await expect(cards(page)).toHaveCount(1);
    await cards(page).first().click();
    await expect(page.getByRole('heading', { level: 1, name: '部署到预发布环境' })).toBeVisible();
  });

  test('preferences survive a reload, and a quiet period ends by itself', async ({ page }) => {
    await page.clock.install();
    await openAttentionView(page);
    await page.locator('.notification-settings summary').click();
    const status = page.locator('.notification-settings [data-status]');
    await expect(status).toHaveAttribute('data-status', 'on');
    await page.getByRole('combobox', { name: '任务完成提示音' }).selectOption('pulse');
    await expect(page.getByRole('combobox', { name: '任务完成提示音' })).toBeEnabled();
    await page.getByRole('button', { name: '免打扰 1 小时' }).click();
    await expect(status).toHaveAttribute('data-status', 'quiet');
    await expect(page.getByText('系统通知在 Windows 安装版中提供。')).toBeHidden();

    await page.reload();
    await showAttentionView(page);
    await page.locator('.notification-settings summary').click();
    await expect(page.getByRole('combobox', { name: '任务完成提示音' })).toHaveValue('pulse');
    await expect(status).toHaveAttribute('data-status', 'quiet');

    await page.clock.fastForward('01:00:00');
    await page.clock.runFor(3_000);
    await expect(status).toHaveAttribute('data-status', 'on');
    await expect(page.getByText('系统通知在 Windows 安装版中提供。')).toBeVisible();
  });

  test('a preview plays the chosen clip through an audio element', async ({ page }) => {
    await page.addInitScript(() => {
      const played: string[] = [];
      (window as unknown as { played: string[] }).played = played;
      HTMLMediaElement.prototype.play = function play(this: HTMLMediaElement) {
        played.push(this.src);
        return Promise.resolve();
      };
    });
    await openAttentionView(page);
    await page.locator('.notification-settings summary').click();
    await page.getByRole('button', { name: '试听' }).click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { played: string[] }).played)).toEqual([
      expect.stringMatching(/\/assets\/chime-[\w-]+\.wav$/),
    ]);
    const clip = await page.request.get(await page.evaluate(() => (window as unknown as { played: string[] }).played[0]!));
    expect(clip.headers()['content-type']).toContain('audio');
    expect((await clip.body()).subarray(0, 4).toString()).toBe('RIFF');
  });
});

test.describe('in the desktop window', () => {
  test.use({ scenario: { records: { tasks: [approval] }, engine: { stepDelayMs: 300, streamChunkMs: 20, chunkCharacters: 200 } } });

  test('a completed workflow asks for one silent toast and plays the chosen sound', async ({ page, service }) => {
    await installFakeDesktop(page, service);
    await page.goto('/');
    await expect.poll(async () => (await nativeCalls(page, 'confirm_desktop_startup')).length).toBe(1);
    const created = await page.request.post('/api/workflows', {
      headers: mark,
      data: { requestID: randomUUID(), title: '汇总本周任务', description: '汇总本周任务' },
    });
    const key = `workflow:${(await created.json()).id}`;
    await expect.poll(async () => nativeCalls(page, 'notify_attention'), { timeout: 20_000 }).toEqual([
      { command: 'notify_attention', args: { target: key, kind: 'completed', count: 1, silent: true } },
    ]);
    expect(await nativeCalls(page, 'play_completion_sound')).toEqual([{ command: 'play_completion_sound', args: { sound: 'chime' } }]);
  });

  test('a target taken on focus opens its conversation', async ({ page, service }) => {
    await installFakeDesktop(page, service);
    await page.goto('/');
    await expect.poll(async () => (await nativeCalls(page, 'take_notification_target')).length).toBeGreaterThan(0);
    await queueNotificationTarget(page, `local:${approval.id}`);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect(page.getByRole('heading', { level: 1, name: '部署到预发布环境' })).toBeVisible();
  });
});
