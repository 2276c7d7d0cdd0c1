// This device's queue in the workspace's queue dialog: entries held, moved and rejected with a
// reason, and a write whose outcome is unknown confirmed again with the same operation id.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const ALPHA = '00000000-0000-4000-8000-00000000a001';
const BETA = '00000000-0000-4000-8000-00000000b002';
const at = '2026-01-01T00:00:00.000Z';

function readyTask(id: string, title: string) {
  return {
    id, title, description: title, criteria: '', state: 'ready', version: 1, sessionID: '', runAfter: 0, messages: [], approvals: [],
    questions: [], creatorID: '', assigneeID: '', approverID: '', approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null,
    inputFiles: [], artifacts: [], error: null, createdAt: at, updatedAt: at,
  };
}

const entry = (id: string, source: Record<string, unknown>, position: number) => ({
  id, version: 1, state: 'waiting', position, blockReason: 'queue_paused', endReason: null, source,
  localTaskID: source.kind === 'local' ? source.taskID : null, updatedAt: at,
});

test.use({
  scenario: {
    testControl: true,
    records: {
      tasks: [readyTask(ALPHA, 'Alpha task'), readyTask(BETA, 'Beta task')],
      workflows: [],
      nodeQueue: {
        version: 4,
        paused: true,
        entries: [
          entry('entry-alpha', { kind: 'local', taskID: ALPHA }, 1),
          entry('entry-beta', { kind: 'local', taskID: BETA }, 2),
          entry('entry-remote', { kind: 'remote', remoteTaskID: 'remote-1', ownerNodeID: 'peer-node' }, 3),
        ],
      },
    },
  },
});

async function openQueue(page: Page) {
  await page.goto('/');
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.getByRole('button', { name: '查看完整队列' }).click();
  return page.getByRole('dialog', { name: '本机执行队列' });
}

const titles = (dialog: ReturnType<Page['getByRole']>) => dialog.locator('.node-queue-text strong');

test('an entry is held, moved, and another rejected with a reason', async ({ page }) => {
  const dialog = await openQueue(page);
  await expect(titles(dialog)).toHaveText(['Alpha task', 'Beta task', '正在同步会话']);

  await dialog.getByRole('group', { name: 'Alpha task 的队列操作' }).getByRole('button', { name: '暂缓' }).click();
  await expect(dialog.getByRole('group', { name: 'Alpha task 的队列操作' }).getByRole('button', { name: '恢复' })).toBeVisible();
  await expect(dialog.getByText(/本机发起 · 已暂缓/)).toBeVisible();

  await dialog.getByRole('button', { name: '下移 Alpha task' }).click();
  await expect(titles(dialog)).toHaveText(['Beta task', 'Alpha task', '正在同步会话']);

  await dialog.getByRole('group', { name: '正在同步会话 的队列操作' }).getByRole('button', { name: '拒绝' }).click();
  const rejection = page.getByRole('dialog', { name: '拒绝执行此项工作' });
  const rejections: unknown[] = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/api/node-queue/entry-remote/control')) rejections.push(request.postDataJSON());
  });
  await rejection.getByRole('textbox', { name: /拒绝原因/ }).fill('   ');
  await rejection.getByRole('button', { name: '拒绝执行' }).click();
  await expect(rejection).toBeVisible();
  await rejection.getByRole('textbox', { name: /拒绝原因/ }).fill('This machine is reserved today');
  await rejection.getByRole('button', { name: '拒绝执行' }).click();
  await expect(rejection).toBeHidden();
  await expect(titles(dialog)).toHaveText(['Beta task', 'Alpha task']);
  expect(rejections).toEqual([expect.objectContaining({ action: 'reject', reason: 'This machine is reserved today' })]);
});

test('a control that times out offers a retry that resends the same operation id', async ({ page }) => {
  test.setTimeout(90_000);
  const dialog = await openQueue(page);
  await expect(titles(dialog)).toHaveCount(3);
  await page.request.post('/api/test/delays', {
    headers: { 'X-Tarnwey-Request': '1' },
    data: { method: 'POST', path: '/node-queue/entry-alpha/control', delayMs: null, times: 1 },
  });
  const sent: string[] = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && request.url().endsWith('/api/node-queue/entry-alpha/control')) sent.push(request.postDataJSON().operationID);
  });

  await dialog.getByRole('group', { name: 'Alpha task 的队列操作' }).getByRole('button', { name: '暂缓' }).click();
  const retry = dialog.getByRole('button', { name: '重试确认' });
  await expect(retry).toBeVisible({ timeout: 30_000 });
  await expect(dialog.getByText('上次队列操作结果未确认。')).toBeVisible();
  await expect(dialog.getByRole('button', { name: '下移 Beta task' })).toBeDisabled();
  await retry.click();
  await expect(retry).toBeHidden();
  await expect(dialog.getByText(/本机发起 · 已暂缓/)).toBeVisible();
  expect(sent).toHaveLength(2);
  expect(sent[1]).toBe(sent[0]);
});
