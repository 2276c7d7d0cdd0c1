// A conversation opened from the attention page is brought into sight in the history, wherever
// the list stood: far down a long list, or filtered out by a search.
import { randomUUID } from 'node:crypto';

import { expect, test } from './fixtures';
import { taskRecord } from './fixtures/records';

const at = (minute: number) => `2026-12-13T08:${String(minute).padStart(2, '0')}:00.000Z`;
const task = (title: string, state: string, minute: number) =>
  taskRecord(randomUUID(), title, { state, sessionID: `ses_${minute}`, createdAt: at(minute), updatedAt: at(minute) });

// The oldest conversation, so it is the last row of a list longer than the window.
const waiting = task('部署到预发布环境', 'waiting_approval', 0);
const others = Array.from({ length: 40 }, (_, index) => task(`日常整理 ${index + 1}`, 'completed', index + 1));

test.use({ scenario: { records: { tasks: [waiting, ...others] } } });

test('the conversation opened from the attention page is shown in the cleared list and scrolled into view', async ({ page }) => {
  await page.goto('/');
  const history = page.locator('#conversation-history-sidebar');
  await history.getByRole('searchbox', { name: '搜索会话' }).fill('日常整理 1');
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.locator('.settings-nav').getByRole('button', { name: /待办中心/ }).click();
  await page.locator(`[data-attention-key="approval:local:${waiting.id}"]`).click();

  await expect(page.getByRole('heading', { level: 1, name: '部署到预发布环境' })).toBeVisible();
  await expect(history.getByRole('searchbox', { name: '搜索会话' })).toHaveValue('');
  await expect(history.locator(`[data-conversation-key="local:${waiting.id}"]`)).toBeInViewport();
});

// Without a GPU each group the browser captures is drawn in software; the window's own group would
// put the transition's first frame tens of milliseconds later, so the centre column moves alone.
test('going to a conversation from the attention page and back moves the centre column alone', async ({ page }) => {
  await page.goto('/');
  // The groups a transition captures: every element that has a transition name as it starts.
  await page.evaluate(() => {
    const seen: Record<string, string[]> = {};
    (window as unknown as { transitionGroups: typeof seen }).transitionGroups = seen;
    const root = document.documentElement;
    new MutationObserver(() => {
      const name = root.getAttribute('data-view-transition');
      if (!name) return;
      seen[name] = [root, ...root.querySelectorAll('*')]
        .map((element) => getComputedStyle(element).viewTransitionName)
        .filter((group) => group !== 'none');
    }).observe(root, { attributes: true, attributeFilter: ['data-view-transition'] });
  });
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await page.locator('.settings-nav').getByRole('button', { name: /待办中心/ }).click();
  await page.locator(`[data-attention-key="approval:local:${waiting.id}"]`).click();
  await expect(page.getByRole('heading', { level: 1, name: '部署到预发布环境' })).toBeVisible();
  await page.getByRole('button', { name: '返回待办' }).click();
  await expect(page.locator(`[data-attention-key="approval:local:${waiting.id}"]`)).toBeFocused();
  const groups = await page.evaluate(() => (window as unknown as { transitionGroups: Record<string, string[]> }).transitionGroups);
  expect(groups).toEqual({ 'attention-open': ['tw-attention'], 'attention-return': ['tw-attention'] });
});
