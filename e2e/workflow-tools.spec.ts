// The inspector's deliverables of a two-round workflow and the edit of a queued message, against
// the stand-in.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const mark = { 'X-Tarnwey-Request': '1' };
const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

function file(n: number, name: string) {
  return { id: id(n), name, bytes: 120, mime: 'text/markdown', sha256: 'a'.repeat(64) };
}

function step(stepID: string, title: string, execution: number, outputs: ReturnType<typeof file>[]) {
  return {
    id: stepID, title, instructions: title, state: 'completed', dependsOn: [], nodeID: null, checkpoint: `${title} 完成`,
    attempts: [{
      number: 1, kind: 'local', executionID: id(execution), nodeID: null, phase: 'completed', handled: true, summary: `${title} 完成`,
      error: null, inputFiles: [], outputFiles: outputs, updatedAt: at, outcome: { kind: 'completed', summary: `${title} 完成` },
    }],
    retries: [], resources: [], software: [], requirements: {},
  };
}

const planner = (execution: number) => ({ ...step('planner', '规划任务', execution, []), attempts: [] });

function workflow(workflowID: string, title: string, overrides: Record<string, unknown>) {
  return {
    id: workflowID, title, description: title, summary: '', state: 'completed', version: 4, planVersion: 1, planner: planner(1),
    steps: [], requestID: id(90), roundRequestID: '', rounds: [], messages: [], queuePaused: false, queueError: null,
    pendingConfirmation: null, target: { mode: 'automatic' }, handoffs: [], events: [], inputFiles: [], creatorID: ann.id,
    projectID: null, model: null, reasoningEffort: null, originNodeID: null, placementPolicy: {}, error: null, createdAt: at, updatedAt: at,
    ...overrides,
  };
}

const REPORTS = id(100);
const QUEUED = id(200);
const QUEUED_REQUEST = id(201);
const records = {
  workflows: [
    workflow(REPORTS, 'Quarterly reports', {
      description: '写第二季度报告',
      roundRequestID: id(92),
      steps: [step('s2', '第二季度', 12, [file(22, 'q2-report.md')])],
      rounds: [{ requestID: id(90), description: '写第一季度报告', planVersion: 1, planner: planner(2), steps: [step('s1', '第一季度', 11, [file(21, 'q1-report.md')])], state: 'completed' }],
    }),
    workflow(QUEUED, 'Paused queue', {
      state: 'paused',
      queuePaused: true,
      requestID: id(95),
      inputFiles: [file(31, 'brief.md'), file(32, 'figures.md')],
      messages: [{ requestID: QUEUED_REQUEST, state: 'queued', text: 'Add a risk list', inputFiles: [] }],
    }),
  ],
};

test.describe.configure({ timeout: 90_000 });
test.use({ scenario: { seed: 'empty', users: [ann], records } });

async function open(page: Page, title: string) {
  await page.goto('/');
  await openConversation(page, title);
  await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
}

test('Ctrl+J opens the inspector, whose deliverables filter by round', async ({ page }) => {
  await open(page, 'Quarterly reports');
  await page.keyboard.press('Control+j');
  const inspector = page.getByRole('complementary', { name: '工作台检视' });
  await expect(inspector).toBeVisible();
  // The topology shows the conversation's own state rather than where new work would go.
  const strip = inspector.locator('.inspector-status-strip');
  await expect(strip).toHaveAttribute('data-tone', 'settled');
  await expect(strip.locator('strong')).toHaveText('已完成');
  await expect(inspector.getByText('当前目标：自动调度')).toBeHidden();
  await inspector.getByRole('tab', { name: /产物/ }).click();
  const groups = inspector.locator('.inspector-deliverable-groups');
  await expect(groups).toContainText('q1-report.md');
  await expect(groups).toContainText('q2-report.md');
  const pills = inspector.getByRole('group', { name: '按轮次筛选交付物' });
  await pills.getByRole('button', { name: /^第 1 轮/ }).click();
  await expect(groups).toContainText('q1-report.md');
  await expect(groups).not.toContainText('q2-report.md');
  await pills.getByRole('button', { name: /^第 2 轮/ }).click();
  await expect(groups).toContainText('q2-report.md');
  await expect(groups).not.toContainText('q1-report.md');
});

test('a queued message is edited; an edit after another page changed it shows the conflict text', async ({ page }) => {
  await open(page, 'Paused queue');
  await page.getByRole('button', { name: '编辑待执行消息' }).click();
  let editor = page.getByRole('dialog', { name: '编辑待执行消息' });
  await editor.getByLabel('消息正文').fill('Add a risk list and owners');
  await editor.getByRole('button', { name: '保存修改' }).click();
  await expect(editor).toBeHidden();
  await expect(page.locator('.chat-message.user').filter({ hasText: 'Add a risk list and owners' })).toBeVisible();

  await page.getByRole('button', { name: '编辑待执行消息' }).click();
  editor = page.getByRole('dialog', { name: '编辑待执行消息' });
  await editor.getByLabel('消息正文').fill('My version');
  // Another page changes the message first.
  const other = await page.context().newPage();
  await other.goto('/');
  const changed = await other.request.post(`/api/workflows/${QUEUED}/messages/edit`, {
    headers: mark,
    data: { requestID: QUEUED_REQUEST, expectedText: 'Add a risk list and owners', text: 'Changed elsewhere' },
  });
  expect(changed.ok()).toBe(true);
  await editor.getByRole('button', { name: '保存修改' }).click();
  await expect(editor.getByRole('alert')).toHaveText('这条消息已在其他窗口修改，尚未覆盖。编辑内容仍保留，请复制后关闭并核对最新消息。');
  await expect(editor.getByLabel('消息正文')).toHaveValue('My version');
});

test("a request's files are a list of their own, each apart from the next", async ({ page }) => {
  await open(page, 'Paused queue');
  const list = page.getByRole('list', { name: '附件清单' });
  const rows = list.getByRole('listitem');
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0)).toContainText('brief.md');
  await expect(rows.nth(0)).toContainText('120 B');
  const [first, second] = [(await rows.nth(0).boundingBox())!, (await rows.nth(1).boundingBox())!];
  // Side by side with a gap, or the second on a line below: never run into each other.
  expect(second.x >= first.x + first.width + 4 || second.y >= first.y + first.height).toBe(true);
  expect(await rows.nth(0).evaluate((element) => getComputedStyle(element).borderTopStyle)).toBe('solid');
});
