// A menu entry takes the first click made the moment the pointer reaches it, right after the
// menu opened. The trigger keeps its tooltip throughout: the desktop shell holds it back from the
// press (tests/desktop_e2e/press-tooltips.test.mjs presses the triggers in the real window).
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openConversation } from './fixtures/conversations';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const TITLE = 'Quokka inventory';
const task = {
  id: '00000000-0000-4000-8000-000000000a02', title: TITLE, description: TITLE, criteria: '', state: 'accepted', version: 1,
  sessionID: 'ses_e2e', runAfter: 1, messages: [], approvals: [], questions: [], creatorID: ann.id, assigneeID: ann.id,
  approverID: ann.id, approvalMode: 'ask', model: null, reasoningEffort: null, projectID: null, inputFiles: [], artifacts: [],
  error: null, createdAt: at, updatedAt: at,
};

test.use({ scenario: { seed: 'empty', users: [ann], records: { tasks: [task] } } });

const menus = [
  {
    name: "the history row's pin",
    trigger: (page: Page) => page.getByRole('button', { name: `会话操作：${TITLE}` }),
    tip: /^更多操作\n已完成\n.+/,
    entry: /^置顶/,
    done: (page: Page) => expect(page.getByRole('button', { name: `${TITLE} · ` })).toHaveAccessibleName(/已置顶/),
  },
  {
    name: "the conversation menu's context",
    trigger: (page: Page) => page.getByRole('button', { name: '更多会话操作' }),
    tip: /^更多会话操作$/,
    entry: /^会话上下文/,
    done: (page: Page) => expect(page.getByRole('dialog', { name: '会话上下文' })).toBeVisible(),
  },
];

for (const menu of menus) {
  test(`${menu.name} works on a click made at once`, async ({ page }) => {
    await page.goto('/');
    await openConversation(page, TITLE);
    const trigger = menu.trigger(page);
    await expect(trigger).toHaveAttribute('title', menu.tip);
    await trigger.click();
    await expect(trigger).toHaveAttribute('title', menu.tip);
    const entry = page.getByRole('menuitem', { name: menu.entry });
    // Pressed where it is drawn the moment it appears, without waiting for the menu to settle.
    const box = await entry.evaluate((element) => {
      const { left, top, width, height } = element.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    });
    await page.mouse.click(box.x, box.y);
    await expect(page.getByRole('menu')).toHaveCount(0);
    await menu.done(page);
    await expect(trigger).toHaveAttribute('title', menu.tip);
  });
}
