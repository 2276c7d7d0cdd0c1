// Content from the service that tries to blank or freeze the page: deeply nested markdown streamed
// into an open conversation and a reply holding a table of thousands of rows; and a page load
// under the content security policy as served.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';

const mark = { 'X-Tarnwey-Request': '1' };
const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const task = {
  id: '6f1c2b9e-2d4a-4c1e-9a55-0d7c3b2a1e38',
  title: 'Summarise the survey',
  description: 'Summarise the survey',
  criteria: '',
  state: 'running',
  version: 1,
  sessionID: 'ses_e2e',
  runAfter: 1,
  messages: [{ id: 'msg-user', role: 'user', text: 'Summarise the survey', requestID: '', inputFiles: [], truncated: false }],
  approvals: [],
  questions: [],
  creatorID: ann.id,
  assigneeID: ann.id,
  approverID: ann.id,
  approvalMode: 'ask',
  model: null,
  reasoningEffort: null,
  projectID: null,
  inputFiles: [],
  artifacts: [],
  error: null,
  createdAt: at,
  updatedAt: at,
};

test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [task] }, testControl: true } });
// A fresh service a test and a large reply; on a loaded machine that takes a while.
test.describe.configure({ timeout: 180_000 });

async function openConversation(page: Page) {
  await page.goto('/');
  await page.getByRole('button', { name: `${task.title} · ` }).click();
  await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
}

const streamReply = (page: Page, text: string) =>
  page.request.post('/api/test/task-message', { headers: mark, data: { taskID: task.id, message: { id: 'msg-reply', text } } });

test('a plain load makes the content security policy report nothing', async ({ page }) => {
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { violations: string[] }).violations = seen;
    document.addEventListener('securitypolicyviolation', (event) => seen.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  const reply = await page.goto('/');
  expect(reply?.headers()['content-security-policy']).toMatch(/script-src 'self'/);
  await expect(page.getByRole('button', { name: `${task.title} · ` })).toBeVisible();
  await expect(page.getByTestId('live-connection')).toHaveAttribute('data-connected', 'true');
  expect(await page.evaluate(() => (window as unknown as { violations: string[] }).violations)).toEqual([]);

  // The listener does see a violation: an inline script the policy refuses is reported.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.ranInline = true';
    document.head.append(script);
  });
  await expect.poll(() => page.evaluate(() => (window as unknown as { violations: string[] }).violations.length)).toBe(1);
});

test('a deeply nested reply streamed into the open conversation is drawn as text and the window stays', async ({ page }) => {
  await openConversation(page);
  const shapes = [`${'- '.repeat(3_000)}x`, '>'.repeat(5_000), `${'*'.repeat(5_000)}word${'*'.repeat(5_000)}`, `${'> - '.repeat(2_500)}x`];
  const reply = page.locator('[data-message-id="msg-reply"] .markdown-plain');
  for (const shape of shapes) {
    await streamReply(page, shape);
    await expect(reply).toHaveText(shape);
    await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
    await expect(page.getByRole('button', { name: `${task.title} · ` })).toBeVisible();
  }
});

// The reply is in the records when the page loads (a test message body is kept small): opening the
// conversation draws it.
const columns = Array.from({ length: 12 }, (_, column) => `c${column + 1}`);
const ROWS = 1_200;
const tableRows = Array.from({ length: ROWS }, (_, row) => `| ${columns.map((column) => `${column}r${row + 1}`).join(' | ')} |`);
const tableReply = {
  id: 'msg-table',
  role: 'assistant',
  text: `The survey:\n\n${[`| ${columns.join(' | ')} |`, `|${columns.map(() => '---').join('|')}|`, ...tableRows].join('\n')}\n\nEnd of the table.`,
  requestID: '',
  inputFiles: [],
  truncated: false,
};

test.describe('a reply with a large table', () => {
  test.use({
    scenario: { seed: 'empty', users: [ann], records: { tasks: [{ ...task, state: 'review', messages: [...task.messages, tableReply] }] } },
  });

  // Drawn a chunk of rows per task. How long those tasks take (at 5,000 rows) is measured by the
  // benchmark bench/web-large-table.mjs: on a shared machine a time limit here would fail by chance.
  test('is drawn in full as one scrollable table, the rest of the reply after it', async ({ page }) => {
    await page.goto('/');
    await page.getByRole('button', { name: `${task.title} · ` }).click();
    const drawn = page.locator('[data-message-id="msg-table"] .markdown-table');
    await expect(drawn.locator('tbody tr')).toHaveCount(ROWS, { timeout: 150_000 });
    await expect(drawn).toHaveCount(1);
    await expect(drawn).toHaveAttribute('role', 'region');
    await expect(drawn).toHaveAttribute('tabindex', '0');
    await expect(drawn.locator('thead th')).toHaveCount(12);
    await expect(drawn.locator('tbody tr').first()).toHaveText(columns.map((column) => `${column}r1`).join(''));
    await expect(drawn.locator('tbody tr').last()).toHaveText(columns.map((column) => `${column}r${ROWS}`).join(''));
    await expect(page.locator('[data-message-id="msg-table"]')).toContainText('End of the table.');
    await expect(page.getByRole('textbox', { name: '会话消息' })).toBeVisible();
  });
});
