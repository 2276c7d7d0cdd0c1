// The sizes the page gives its dialogs, panels and menus, and the side a workflow's request and its
// queued messages sit on, measured from the elements' boxes once they have settled, in a large and
// a small window. A dialog's own size must win over the size every dialog starts from.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { openPreview } from './fixtures/attachments';
import { openConversation } from './fixtures/conversations';
import { chooseFromPalette } from './fixtures/palette';
import { settledBox } from './fixtures/settled-box';
import { ann, workflowRecord } from './fixtures/records';

const QUEUED_WORKFLOW = '00000000-0000-4000-8000-000000007001';
// The demonstration workspace, with Ann as a second owner who signs in and owns the queued workflow.
test.use({
  signedIn: false,
  scenario: {
    users: [ann],
    records: {
      workflows: [
        workflowRecord(QUEUED_WORKFLOW, 'Paused queue', {
          state: 'paused',
          queuePaused: true,
          messages: [{ requestID: '00000000-0000-4000-8000-000000007002', state: 'queued', text: 'Add a risk list', inputFiles: [] }],
        }),
      ],
    },
  },
});
test.describe.configure({ timeout: 120_000 });

type Size = { width: number; height: number };

const dialog = (page: Page) => page.locator('dialog[open]');

async function closeDialog(page: Page) {
  await page.keyboard.press('Escape');
  await expect(dialog(page)).toHaveCount(0);
}

/** One measured size: what it measures, the size found and the size wanted. */
type Measure = [what: string, found: number, wanted: number];

/**
 * Each row opens what it measures on the page as a person would, measures it and closes it again;
 * the rows follow each other on one page, the first on a new conversation.
 */
const rows: [string, (page: Page, window: Size) => Promise<Measure[]>][] = [
  [
    'the file preview and the template library',
    async (page, window) => {
      const preview = await openPreview(page, { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('Meeting notes\n') });
      await expect(preview.locator('.office-content')).toBeVisible();
      const normal = await settledBox(preview);
      await preview.getByRole('button', { name: '最大化预览' }).click();
      await expect(preview).toHaveClass(/maximised/);
      const maximised = await settledBox(preview);
      await closeDialog(page);
      await chooseFromPalette(page, '提示词模板');
      const templates = await settledBox(page.getByRole('dialog', { name: '提示词模板' }));
      await closeDialog(page);
      return [
        ['the preview: at most 1,100 px wide, the window less 32 px', normal.width, Math.min(1100, window.width - 32)],
        ['the maximised preview: the window less 24 px wide', maximised.width, window.width - 24],
        ['the maximised preview: the window less 24 px high', maximised.height, window.height - 24],
        ['the template library: at most 820 px wide, the window less 32 px', templates.width, Math.min(820, window.width - 32)],
      ];
    },
  ],
  [
    'the dialogs of a conversation with a project',
    async (page, window) => {
      await openConversation(page, '整理 0.1.35 的发布说明');
      await chooseFromPalette(page, '查看项目改动');
      const changes = await settledBox(page.getByRole('dialog', { name: /项目改动/ }));
      await closeDialog(page);
      await page.getByRole('button', { name: '更多会话操作' }).click();
      await page.getByRole('menu', { name: '更多会话操作' }).getByText('会话上下文').click();
      const context = await settledBox(page.getByRole('dialog', { name: '会话上下文' }));
      await closeDialog(page);
      await chooseFromPalette(page, '导出会话');
      const exported = await settledBox(page.getByRole('dialog', { name: '导出会话' }));
      await closeDialog(page);
      await page.keyboard.press('Control+k');
      const palette = await settledBox(page.getByRole('dialog', { name: '快速访问' }));
      await closeDialog(page);
      return [
        ['project changes: at most 1,120 px wide, the window less 32 px', changes.width, Math.min(1120, window.width - 32)],
        ['the context panel: at most 860 px wide, the window less 32 px', context.width, Math.min(860, window.width - 32)],
        ['the export dialog: at most 540 px wide, the window less 32 px', exported.width, Math.min(540, window.width - 32)],
        ['the palette: at most 560 px wide, the window less 32 px', palette.width, Math.min(560, window.width - 32)],
      ];
    },
  ],
  [
    'the dialogs of the activity rail',
    async (page, window) => {
      await page.getByRole('button', { name: '项目文件', exact: true }).click();
      const files = await settledBox(page.getByRole('dialog', { name: '项目文件' }));
      await closeDialog(page);
      await page.getByRole('button', { name: '模型连接', exact: true }).click();
      const connections = page.getByRole('dialog', { name: '模型连接' });
      const outer = await settledBox(connections);
      const sidebar = await settledBox(connections.locator('.connection-sidebar'));
      await closeDialog(page);
      const meter = page.getByRole('button', { name: '查看模型活动' });
      const meterBox = await settledBox(meter);
      await meter.click();
      const activity = await settledBox(page.locator('.activity-popover'));
      await page.keyboard.press('Escape');
      await page.locator('.rail-toggle').click();
      await page.getByRole('complementary', { name: '工作台检视' }).getByRole('tab', { name: '集群' }).click();
      const details = page.getByRole('button', { name: '构建服务器 的机器详情' });
      await details.click();
      const machine = await settledBox(page.getByRole('dialog', { name: '构建服务器 的机器详情' }));
      const detailsBox = await settledBox(details);
      await page.keyboard.press('Escape');
      await page.locator('.rail-toggle').click();
      return [
        ['project files: at most 800 px wide, the window less 32 px', files.width, Math.min(800, window.width - 32)],
        ['model connections: at most 920 px wide, the window less 48 px', outer.width, Math.min(920, window.width - 48)],
        ['model connections: at most 760 px high, the window less 64 px', outer.height, Math.min(760, window.height - 64)],
        ['model connections: a sidebar of 204 px beside the content', sidebar.width, 204],
        ['the activity popover: 364 px wide at most, the window less 24 px', activity.width, Math.min(364, window.width - 24)],
        ['the activity popover: 10 px right of its button', activity.left, meterBox.right + 10],
        ['the machine details: 336 px wide at most, the window less 24 px', machine.width, Math.min(336, window.width - 24)],
        ['the machine details: 10 px left of its button', machine.right, detailsBox.left - 10],
      ];
    },
  ],
  [
    'the composer pickers',
    async (page) => {
      await page.getByRole('button', { name: '新会话', exact: true }).first().click();
      const level = page.getByRole('button', { name: /^思考等级/ });
      const levelTrigger = await settledBox(level);
      await level.click();
      const list = page.getByRole('listbox', { name: '思考等级' });
      await expect(list.getByRole('option')).toHaveCount(4);
      const levels = await settledBox(list);
      const overflow = await list.evaluate((element) => element.scrollHeight - element.clientHeight);
      await page.keyboard.press('Escape');
      const model = page.getByRole('button', { name: '执行模型', exact: true });
      const modelTrigger = await settledBox(model);
      await model.click();
      const models = await settledBox(page.locator('.model-picker-panel'));
      await page.keyboard.press('Escape');
      return [
        ['the reasoning menu of four levels: nothing hidden to scroll to', overflow, 0],
        ['the reasoning menu: its right edge at the right edge of its button', levels.right, levelTrigger.right],
        ['the model menu: its left edge at the left edge of its button', models.left, modelTrigger.left],
        ['the model menu: at most 380 px wide', Math.min(models.width, 380), models.width],
      ];
    },
  ],
  [
    'a workflow with a queued message',
    async (page, window) => {
      await openConversation(page, 'Paused queue');
      const column = await settledBox(page.locator('.transcript-content'));
      const request = await settledBox(page.locator('.workflow-conversation > .chat-message.user'));
      const queued = page.locator('.workflow-queue-message');
      const message = await settledBox(queued);
      await queued.getByRole('button', { name: '编辑待执行消息' }).click();
      const editor = await settledBox(page.getByRole('dialog', { name: '编辑待执行消息' }));
      await closeDialog(page);
      // A request taken back into a draft that already holds text asks how to place it.
      await page.getByRole('textbox', { name: '会话消息' }).fill('a draft');
      await page.locator('.workflow-conversation > .chat-message.user').getByRole('button', { name: '重新编辑' }).click();
      const reuse = await settledBox(page.getByRole('dialog', { name: '重新编辑' }));
      await closeDialog(page);
      return [
        ['the request: a bubble at the right edge of the transcript', request.right, column.right],
        ['the queued message: a bubble at the right edge of the transcript', message.right, column.right],
        ['the queued-message editor: at most 680 px wide, the window less 32 px', editor.width, Math.min(680, window.width - 32)],
        ['the reuse dialog: at most 580 px wide, the window less 32 px', reuse.width, Math.min(580, window.width - 32)],
      ];
    },
  ],
];

for (const window of [
  { width: 1280, height: 840 },
  { width: 960, height: 640 },
]) {
  test(`dialogs, panels and menus have their sizes in a window of ${window.width} × ${window.height}`, async ({ page, context }) => {
    const signIn = await context.request.post('/api/auth/login', { headers: { 'X-Tarnwey-Request': '1' }, data: { username: ann.username, password: ann.password } });
    expect(signIn.ok()).toBe(true);
    await page.setViewportSize(window);
    await page.goto('/');
    const wrong: Measure[] = [];
    for (const [, measure] of rows) {
      for (const row of await measure(page, window)) if (Math.abs(row[1] - row[2]) > 1) wrong.push(row);
    }
    expect(wrong).toEqual([]);
  });
}
