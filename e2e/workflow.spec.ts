// A planned workflow against the stand-in engine's collaborative plans: the activity line through
// a run, the journey trail with its handoff, the controls, a failed step's retry, an edit of a
// step that no device qualifies for, the queue confirmation, follow-ups and the reading anchor.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const mark = { 'X-Tarnwey-Request': '1' };
const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const activity = (page: Page) => page.locator('.workflow-conversation[data-round-current="true"] .conversation-activity');

const pacing = { stepDelayMs: 300, streamChunkMs: 40, chunkCharacters: 8, remoteRunMs: 1500 };
const engine = (workflow: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({ ...pacing, ...extra, workflow: { plan: 'collaborative', ...workflow } });

test.describe.configure({ timeout: 90_000 });

async function snapshot(page: Page) {
  return (await page.request.get('/api/bootstrap', { headers: mark })).json();
}

async function workflowOf(page: Page, title: string) {
  return (await snapshot(page)).workflows.find((workflow: { title: string }) => workflow.title === title);
}

/** Sends a new request; the phases and fold marks of its activity line are recorded from then on. */
async function send(page: Page, text: string) {
  await page.goto('/');
  await composer(page).fill(text);
  await page.getByRole('button', { name: '发送消息' }).click();
  await expect(page.getByRole('heading', { level: 1, name: text })).toBeVisible();
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { activityPhases: string[] }).activityPhases = seen;
    const note = () => {
      const line = document.querySelector<HTMLElement>('.workflow-conversation[data-round-current="true"] .conversation-activity');
      if (!line) return;
      const entry = `${line.dataset.phase}${line.dataset.folding === 'true' ? '+fold' : ''}${line.dataset.archivedNow === 'true' ? '+archived' : ''}`;
      if (seen.at(-1) !== entry) seen.push(entry);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-phase', 'data-folding', 'data-archived-now'] });
    note();
  });
}

const phases = (page: Page) => page.evaluate(() => (window as unknown as { activityPhases: string[] }).activityPhases);

test.describe('a collaborative run', () => {
  test.use({ scenario: { engine: engine({}) } });

  test('is planned into three steps with a handoff; the line shows live paths, "已完成", then folds into the record', async ({ page }) => {
    await send(page, 'Prepare the quarterly data');
    await expect(activity(page).locator('.journey-live-paths .journey-path').first()).toBeVisible({ timeout: 20_000 });
    await expect(activity(page)).toHaveAttribute('data-phase', 'quiet', { timeout: 30_000 });
    await expect(activity(page)).toContainText('过程记录');
    await expect(activity(page)).toContainText('1 次交接');
    expect(await phases(page)).toEqual(expect.arrayContaining(['active', 'confirming', 'confirming+fold', 'quiet+archived']));

    await activity(page).locator('.activity-toggle').click();
    // The selected stage stays shown; the other four are behind the toggle.
    await page.getByRole('button', { name: '历史阶段（4）' }).click();
    const stages = page.locator('.workflow-map-section [data-journey-stage]');
    await expect(stages).toHaveCount(5);
    const handoff = stages.filter({ hasText: '本机工作站 → 构建服务器' }).filter({ hasText: '已完成' });
    await expect(handoff.first()).toBeVisible();
    await expect(page.getByRole('region', { name: '已读取知识记录' })).toContainText('发布流程约定');
    await expect(page.getByRole('region', { name: '已读取知识记录' })).toContainText('共 3 次读取');
    const records = await snapshot(page);
    const workflow = records.workflows.find((each: { title: string }) => each.title === 'Prepare the quarterly data');
    expect(workflow.steps.map((step: { id: string; state: string }) => `${step.id}:${step.state}`)).toEqual(['s1:completed', 's2:completed', 's3:completed']);
    // The peer's attempt is a remote task of this device's, shown inside the workflow and not as a conversation of its own.
    const remoteID = workflow.steps[1].attempts[1].executionID;
    expect(records.network.remoteTasks.find((remote: { id: string }) => remote.id === remoteID)).toMatchObject({ direction: 'outgoing', executionState: 'accepted' });
    await expect(page.locator('.conversation-row').filter({ hasText: '处理数据' })).toHaveCount(0);
    await expect(page.locator('.conversation-row').filter({ hasText: 'Prepare the quarterly data' })).toHaveCount(1);
  });

  test('with reduced motion turns into the record after the hold without folding', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await send(page, 'Prepare the quarterly data');
    await expect(activity(page)).toHaveAttribute('data-phase', 'quiet', { timeout: 30_000 });
    const seen = await phases(page);
    expect(seen).toEqual(expect.arrayContaining(['active', 'confirming', 'quiet']));
    expect(seen.some((entry) => entry.includes('fold') || entry.includes('archived'))).toBe(false);
  });
});

test.describe('controls', () => {
  test.use({ scenario: { engine: engine({}, { remoteRunMs: 60_000 }) } });

  test('pause, resume and stop act on the whole workflow', async ({ page }) => {
    await send(page, 'Long running data job');
    await expect(activity(page).locator('.journey-live-paths .journey-path').first()).toBeVisible({ timeout: 20_000 });
    await activity(page).locator('.activity-toggle').click();
    await page.getByRole('button', { name: '暂停派发' }).click();
    await expect(page.getByRole('button', { name: '继续派发' })).toBeVisible();
    expect((await workflowOf(page, 'Long running data job')).state).toBe('paused');
    await page.getByRole('button', { name: '继续派发' }).click();
    await expect(page.getByRole('button', { name: '暂停派发' })).toBeVisible();
    await page.getByRole('button', { name: '停止整个任务' }).click();
    await expect.poll(async () => (await workflowOf(page, 'Long running data job')).state, { timeout: 20_000 }).toBe('stopped');
    await expect(page.getByRole('button', { name: '停止整个任务' })).toBeHidden();
  });
});

test.describe('a failing step', () => {
  test.use({ scenario: { engine: engine({ failures: { s3: 1 } }) } });

  test('offers "重试此步骤", which runs it again to the end', async ({ page }) => {
    await send(page, 'Build the report');
    const retry = page.getByRole('button', { name: '重试此步骤' });
    await expect(retry).toBeVisible({ timeout: 30_000 });
    const sent = page.waitForRequest((request) => request.url().endsWith('/steps/retry'));
    await retry.click();
    expect((await sent).postDataJSON()).toMatchObject({ stepID: 's3', attempt: 1 });
    await expect(page.getByRole('region', { name: '最终结果' })).toBeVisible({ timeout: 30_000 });
    const workflow = await workflowOf(page, 'Build the report');
    expect(workflow.steps[2].attempts).toHaveLength(2);
  });
});

test.describe('a step no device qualifies for', () => {
  test.use({ scenario: { engine: engine({ placementBlocked: ['s3'] }) } });

  test('explains the devices, is edited, and an edit after a newer version shows the conflict', async ({ page }) => {
    await send(page, 'Render the video');
    const recovery = page.locator('.workflow-recovery');
    await expect(recovery).toContainText('当前没有满足要求的设备', { timeout: 30_000 });
    await recovery.getByText('查看设备条件').click();
    await expect(recovery).toContainText('内存容量：要求 16 GiB，报告 8.5 GiB');
    await expect(recovery).toContainText('当前报告显示 ffmpeg 不可用');

    await recovery.getByRole('button', { name: '修改此步骤' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('步骤名称').fill('Summarise in text');
    // Another client changes the workflow while the editor is open.
    const workflow = await workflowOf(page, 'Render the video');
    await page.request.post(`/api/workflows/${workflow.id}/messages`, { headers: mark, data: { requestID: crypto.randomUUID(), text: 'Also list the sources' } });
    await dialog.getByRole('button', { name: '保存修改' }).click();
    await expect(page.getByText('任务流程已有更新，请关闭编辑窗口后重新打开，核对最新步骤再保存。')).toBeVisible();
    await expect(dialog).toBeVisible();
    await dialog.getByRole('button', { name: '关闭' }).click();

    await recovery.getByRole('button', { name: '修改此步骤' }).click();
    await page.getByRole('dialog').getByLabel('步骤名称').fill('Summarise in text');
    await page.getByRole('dialog').getByRole('button', { name: '保存修改' }).click();
    await expect(page.getByRole('dialog')).toBeHidden();
    // The edited step runs; the follow-up then opens the second round.
    await expect(page.locator('.workflow-round-divider').filter({ hasText: '第 2 轮' })).toBeVisible({ timeout: 30_000 });
    const after = await workflowOf(page, 'Render the video');
    expect(after.rounds[0].steps[2]).toMatchObject({ title: 'Summarise in text', state: 'completed' });
  });

  test('a follow-up sent while running waits in the queue, can be cancelled, and otherwise opens the next round', async ({ page }) => {
    await send(page, 'Render the video');
    await expect(page.locator('.workflow-recovery')).toContainText('当前没有满足要求的设备', { timeout: 30_000 });
    for (const text of ['First follow-up', 'Second follow-up']) {
      await composer(page).fill(text);
      await page.getByRole('button', { name: '发送消息' }).click();
    }
    const queue = page.getByRole('region', { name: '待执行消息' });
    await expect(queue.locator('.workflow-queue-message')).toHaveCount(2);
    await expect(queue).toContainText('排队第 2 条');
    await expect(queue.locator('.workflow-queue-model').first()).toHaveText(/本机执行模型：/);
    await queue.locator('.workflow-queue-message').filter({ hasText: 'Second follow-up' }).getByRole('button', { name: '取消排队' }).click();
    await expect(queue.locator('.workflow-queue-message')).toHaveCount(1);

    const workflow = await workflowOf(page, 'Render the video');
    await page.request.post(`/api/workflows/${workflow.id}/control`, { headers: mark, data: { action: 'stop' } });
    await expect(page.locator('.workflow-round-divider').filter({ hasText: '第 2 轮' })).toBeVisible({ timeout: 30_000 });
    await expect(page.locator('.workflow-conversation[data-round-current="true"] .chat-message.user')).toContainText('First follow-up');
    await expect(page.getByRole('region', { name: '待执行消息' })).toBeHidden();
  });
});

test.describe('a busy device', () => {
  test.use({ scenario: { engine: engine({ confirmation: 's2' }) } });

  test('"确认继续排队" sends the device id and the run goes on', async ({ page }) => {
    await send(page, 'Process on the build server');
    const confirm = page.getByRole('button', { name: '确认继续排队' });
    await expect(confirm).toBeVisible({ timeout: 30_000 });
    const workflow = await workflowOf(page, 'Process on the build server');
    const sent = page.waitForRequest((request) => request.url().endsWith('/confirm'));
    await confirm.click();
    expect((await sent).postDataJSON()).toEqual({ nodeID: workflow.pendingConfirmation.nodeID });
    await expect(confirm).toBeHidden();
    await expect.poll(async () => (await workflowOf(page, 'Process on the build server')).state, { timeout: 30_000 }).toBe('completed');
  });
});

test.describe('reading the open detail', () => {
  test.use({ scenario: { engine: engine({ holdFirstPlan: true }, { stepDelayMs: 3000 }) } });

  test('keeps a selected paragraph in place while stages are added above it', async ({ page }) => {
    await send(page, 'Plan slowly');
    // The planning waits, paused, until the paragraph is selected.
    await expect.poll(async () => (await workflowOf(page, 'Plan slowly'))?.state).toBe('paused');
    const { id } = await workflowOf(page, 'Plan slowly');
    await activity(page).locator('.activity-toggle').click();
    const meta = page.locator('.workflow-step-detail .workflow-detail-meta');
    await expect(meta).toBeVisible();
    await expect(page.locator('.workflow-map-section [data-journey-stage]')).toHaveCount(1);
    await meta.selectText();
    const before = (await meta.boundingBox())!.y;
    await page.request.post(`/api/workflows/${id}/control`, { headers: mark, data: { action: 'resume' } });
    // The plan adds the three steps (and later the handoff) above the planner's detail.
    await expect.poll(() => page.locator('.workflow-map-section [data-journey-stage]').count(), { timeout: 30_000 }).toBeGreaterThanOrEqual(4);
    await expect(page.locator('.workflow-plan-summary')).toBeVisible();
    await expect.poll(async () => Math.abs((await meta.boundingBox())!.y - before)).toBeLessThan(2);
  });
});
