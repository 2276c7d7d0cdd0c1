// The history sidebar against the stand-in service: a search hit opens the transcript at the hit,
// pin, rename and alias reach the service, and the recycle bin moves, restores and deletes.
import type { Page } from '@playwright/test';

import { expect, test } from './fixtures';
import { settledBox } from './fixtures/settled-box';

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };
const at = '2025-06-01T08:00:00.000Z';
const PROJECT = { id: '00000000-0000-4000-8000-00000000f01d', name: 'alpha', directory: '/home/mei/alpha' };
const LONG = '00000000-0000-4000-8000-000000000a01';
const QUOKKA = '00000000-0000-4000-8000-000000000a02';

function task(id: string, title: string, messages: { id: string; role: string; text: string }[], overrides: Record<string, unknown> = {}) {
  return {
    id, title, description: title, criteria: '', state: 'accepted', version: 1, sessionID: 'ses_e2e', runAfter: 1,
    messages: messages.map((message) => ({ requestID: '', inputFiles: [], truncated: false, ...message })),
    approvals: [], questions: [], creatorID: ann.id, assigneeID: ann.id, approverID: ann.id, approvalMode: 'ask', model: null,
    reasoningEffort: null, projectID: PROJECT.id, inputFiles: [], artifacts: [], error: null, createdAt: at, updatedAt: at,
    ...overrides,
  };
}

const filler = (n: number) => `Paragraph ${n}. ${'The release checklist keeps growing with every sprint. '.repeat(12)}`;
const longMessages = [
  { id: 'u1', role: 'user', text: 'Write the long notes' },
  ...Array.from({ length: 12 }, (_, index) => ({ id: `a${index}`, role: 'assistant', text: filler(index) })),
  { id: 'a-hit', role: 'assistant', text: `${filler(99)} The zebracrossing clause closes the notes.` },
  { id: 'a-long-hit', role: 'assistant', text: `The pelicancrossing clause opens these notes. ${[300, 301, 302, 303, 304, 305].map(filler).join(' ')}` },
  ...Array.from({ length: 6 }, (_, index) => ({ id: `b${index}`, role: 'assistant', text: filler(200 + index) })),
];

const scenario = (extra: Record<string, unknown> = {}) => ({
  seed: 'empty',
  users: [ann],
  records: {
    projects: [PROJECT],
    tasks: [
      task(LONG, 'Long release notes', longMessages),
      task(QUOKKA, 'Quokka inventory', [{ id: 'q1', role: 'user', text: 'Count them' }], { description: 'Count them' }),
    ],
  },
  ...extra,
});

const search = (page: Page) => page.getByRole('searchbox', { name: '搜索会话' });
const row = (page: Page, title: string) => page.getByRole('button', { name: `${title} · ` });
const notice = (page: Page) => page.locator('.workspace-notice');

test.describe('search', () => {
  test.use({ scenario: scenario() });

  test('a message hit opens 24 px below the top with the result bar; a title hit opens at the top', async ({ page }) => {
    await page.goto('/');
    await search(page).fill('zebracrossing');
    await expect(page.getByRole('status').filter({ hasText: '找到 1 条会话' })).toBeVisible();
    await page.getByRole('button', { name: '查看 Long release notes 中的匹配内容' }).click();
    const bar = page.getByRole('region', { name: '会话内搜索结果' });
    await expect(bar).toContainText('1 / 1 个匹配片段');
    await expect(bar).toContainText('回答正文');
    const transcript = page.locator('#conversation-transcript');
    const hit = transcript.locator('.search-current mark.search-highlight').first();
    await expect(hit).toBeVisible();
    await expect
      .poll(async () => {
        const [top, hitTop] = await Promise.all([transcript.evaluate((el) => el.getBoundingClientRect().top), hit.evaluate((el) => el.getBoundingClientRect().top)]);
        return Math.round(hitTop - top);
      })
      .toBe(24);

    await search(page).fill('quokka');
    await expect(page.getByRole('status').filter({ hasText: '找到 1 条会话' })).toBeVisible();
    await search(page).press('Enter');
    await expect(page.getByRole('heading', { level: 1 })).toContainText('Quokka inventory');
    await expect(bar).toContainText('会话标题');
    expect(await transcript.evaluate((el) => el.scrollTop)).toBe(0);
  });

  test('"回到最新消息" stays above a hit whose message holds the focus and reaches under it', async ({ page }) => {
    await page.goto('/');
    await search(page).fill('pelicancrossing');
    await page.getByRole('button', { name: '查看 Long release notes 中的匹配内容' }).click();
    const back = page.getByRole('button', { name: '回到最新消息' });
    await expect(back).toBeVisible();
    const hitMessage = page.locator('#conversation-transcript [data-message-id="a-long-hit"]');
    await expect(hitMessage.locator('mark.search-highlight').first()).toBeVisible();
    const [button, message] = await Promise.all([settledBox(back), settledBox(hitMessage)]);
    expect(message.bottom).toBeGreaterThan(button.bottom);
    const onTop = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest('.return-to-latest') !== null,
      { x: button.left + button.width / 2, y: button.top + button.height / 2 },
    );
    expect(onTop).toBe(true);
    await back.click();
    await expect(page.locator('#conversation-transcript [data-message-id="b5"]')).toBeInViewport();
    await expect(back).toBeHidden();
  });
});

test.describe('row and folder actions', () => {
  test.use({ scenario: scenario() });

  test('pin, rename and a folder alias reach the service and show in the list', async ({ page }) => {
    await page.goto('/');
    await page.getByRole('button', { name: '会话操作：Quokka inventory' }).click();
    await page.getByRole('menuitem', { name: /^置顶/ }).click();
    await expect(row(page, 'Quokka inventory')).toHaveAccessibleName(/已置顶/);

    await page.getByRole('button', { name: '会话操作：Quokka inventory' }).click();
    await page.getByRole('menuitem', { name: /^重命名/ }).click();
    const dialog = page.getByRole('dialog', { name: '重命名会话' });
    await dialog.getByRole('textbox', { name: '会话名称' }).fill('Quokka census');
    await dialog.getByRole('button', { name: '保存' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(row(page, 'Quokka census')).toBeVisible();

    await page.getByRole('button', { name: '目录操作：alpha' }).click();
    await page.getByRole('menuitem', { name: /^设置目录别名/ }).click();
    const alias = page.getByRole('dialog', { name: '目录别名' });
    await alias.getByRole('textbox', { name: '别名' }).fill('Client site');
    await alias.getByRole('button', { name: '保存' }).click();
    await expect(page.getByRole('region', { name: 'Client site' })).toBeVisible();

    await page.reload();
    await expect(row(page, 'Quokka census')).toHaveAccessibleName(/已置顶/);
    await expect(page.getByRole('region', { name: 'Client site' })).toBeVisible();
  });
});

test.describe('drafts', () => {
  test.use({ scenario: scenario() });

  test('"继续新会话草稿" shows only away from the new draft, and the list gives its row back when it goes', async ({ page }) => {
    await page.goto('/');
    const composer = page.getByRole('textbox', { name: /消息/ }).first();
    const tools = page.locator('.history-draft-tools');
    const chip = page.getByRole('button', { name: '继续新会话草稿' });
    const rowTop = async () => (await row(page, 'Quokka inventory').boundingBox())!.y;
    // Measured once the head no longer says it is connecting.
    await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true', { timeout: 20_000 });
    const bare = await rowTop();
    await composer.fill('A plan for the quokkas');

    await row(page, 'Long release notes').click();
    await expect(chip).toBeVisible();
    expect(await rowTop()).toBeGreaterThan(bare);
    await chip.click();
    await expect(composer).toHaveValue('A plan for the quokkas');
    // The new draft open in the conversation view leaves no empty band above the list.
    await expect(tools).toHaveCount(0);
    expect(await rowTop()).toBe(bare);
  });
});

async function moveToBin(page: Page, title: string) {
  await row(page, title).click();
  await page.getByRole('button', { name: `会话操作：${title}` }).click();
  await page.getByRole('menuitem', { name: /^移入回收站/ }).click();
  await page.getByRole('dialog', { name: '移入回收站' }).getByRole('button', { name: '移入回收站' }).click();
  await expect(notice(page)).toHaveText('会话已移入回收站。');
  await expect(page.getByRole('heading', { level: 1 })).toContainText('新会话');
  await page.getByRole('button', { name: '更多' }).click();
  await page.getByRole('menuitem', { name: /^回收站/ }).click();
}

test.describe('the recycle bin', () => {
  test.use({ scenario: scenario() });

  test('trashing the open conversation returns to the new draft, and restoring brings it back', async ({ page }) => {
    await page.goto('/');
    await moveToBin(page, 'Quokka inventory');
    const bin = page.getByRole('region', { name: '回收站' });
    await expect(bin.getByText('Quokka inventory')).toBeVisible();
    await bin.getByRole('button', { name: '恢复会话' }).click();
    await expect(notice(page)).toHaveText('会话已恢复到历史列表。');
    await expect(bin.getByRole('heading', { name: '回收站为空' })).toBeVisible();
    await page.reload();
    await expect(row(page, 'Quokka inventory')).toBeVisible();
  });
});

test.describe('the recycle bin as it is drawn', () => {
  test.use({ scenario: scenario() });

  test('its two dates stand apart, and its notice moves nothing on the page', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto('/');
    await moveToBin(page, 'Quokka inventory');
    const bin = page.getByRole('region', { name: '回收站' });
    await expect(bin.getByText('Quokka inventory')).toBeVisible();

    // The boxes of the two date texts as drawn: apart by a clear gap on one line, or on two lines.
    const dates = await bin.locator('.trash-list li').first().evaluate((row) => {
      const box = (prefix: string) => {
        const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          if (!node.textContent!.startsWith(prefix)) continue;
          const range = document.createRange();
          range.selectNodeContents(node);
          const { left, right, top, bottom } = range.getBoundingClientRect();
          return { left, right, top, bottom };
        }
        throw new Error(`no text ${prefix}`);
      };
      return { moved: box('移入时间：'), expires: box('自动删除：') };
    });
    const sameLine = dates.expires.top < dates.moved.bottom - 1;
    if (sameLine) expect(dates.expires.left - dates.moved.right).toBeGreaterThanOrEqual(12);
    else expect(dates.expires.top).toBeGreaterThanOrEqual(dates.moved.bottom - 1);

    const back = page.locator('.settings-nav').getByRole('button', { name: '返回会话' });
    // The heading's and the way back's boxes, as one list of numbers, once the view has slid into place.
    const boxes = async () => {
      const [heading, way] = [await settledBox(bin.getByRole('heading', { name: '回收站', exact: true })), await settledBox(back)];
      return [heading, way].flatMap(({ left, top, width, height }) => [left, top, width, height]);
    };
    const before = await boxes();
    await bin.getByRole('button', { name: '恢复会话' }).click();
    await expect(notice(page)).toHaveText('会话已恢复到历史列表。');
    // Measured once the list has taken the restore, so the empty bin's own heading is drawn too.
    await expect(bin.getByRole('heading', { name: '回收站为空' })).toBeVisible();
    // Nothing moves by as much as half a pixel; layout may round a box differently by less.
    (await boxes()).forEach((value, index) => expect(value).toBeCloseTo(before[index]!, 0));
    // The notice lies over nothing that takes a press: the way back stays free.
    await back.click({ trial: true });
  });
});

test.describe('a cleanup the engine holds back', () => {
  test.use({ scenario: scenario({ historyCleanup: { error: 'runtime_busy' } }) });

  test('a permanent deletion answering failed says so and offers a retry', async ({ page }) => {
    await page.goto('/');
    await moveToBin(page, 'Quokka inventory');
    const bin = page.getByRole('region', { name: '回收站' });
    await bin.getByRole('button', { name: '永久删除' }).click();
    await page.getByRole('dialog', { name: '永久删除' }).getByRole('button', { name: '永久删除' }).click();
    await expect(notice(page)).toHaveText('部分会话暂时无法清理，请稍后重试。');
    await expect(bin.getByText('引擎会话仍在执行。', { exact: false })).toBeVisible();
    await expect(bin.getByRole('button', { name: '重试清理' })).toBeVisible();
  });
});
