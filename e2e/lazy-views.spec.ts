// The views the page loads on demand. Each is opened on a page whose idle prefetch is held back, so
// the view's own load is what draws it: the view must fetch a module of its own when opened (it is
// not in the first load) and then draw its content in place of its stand-in. One test per view, so
// a slow view spends its own time and a failure names it. The prefetch itself starts only after the
// first rows are drawn.
import type { Locator, Page } from '@playwright/test';

import { expect, test } from './fixtures';

// A shared machine can take seconds to start the page and to fetch and run a view's module: bounded
// waits on what is drawn, and a test time that covers a start, the steps to the view and its load.
const LOADED = { timeout: 20_000 };
test.describe.configure({ timeout: 60_000 });

const rows = (page: Page) => page.locator('.conversation-row');
const composer = (page: Page) => page.getByRole('textbox', { name: '会话消息' });
const settingsNavigation = (page: Page) => page.getByRole('navigation', { name: '设备设置分类' });

async function openWorkspace(page: Page) {
  await page.goto('/');
  await expect(rows(page).first()).toBeVisible(LOADED);
}

async function openSettings(page: Page) {
  await openWorkspace(page);
  // The diagnostics page is reached from the menu; it is itself one of the views under test, so
  // the tests of the other pages leave it loaded and look only at what their own click fetches.
  await page.getByRole('button', { name: '更多', exact: true }).click();
  await page.getByRole('menuitem', { name: '连接诊断' }).click();
  await expect(settingsNavigation(page)).toBeVisible(LOADED);
}

async function openInspector(page: Page) {
  await openWorkspace(page);
  await page.getByRole('button', { name: '展开工作台检视' }).click();
  await expect(page.getByRole('complementary', { name: '工作台检视' })).toBeVisible(LOADED);
}

/** A settings entry's button; some carry a count after their name ("模型 3"). */
const settingsEntry = (page: Page, name: string) => settingsNavigation(page).getByRole('button', { name: new RegExp(`^${name}( \\d+)?$`) });

async function openPalette(page: Page) {
  await expect(composer(page)).toBeVisible();
  await page.keyboard.press('Control+k');
  const palette = page.getByRole('dialog', { name: '快速访问' });
  await expect(palette.getByRole('option').first()).toBeVisible(LOADED);
  return palette;
}

async function chooseFromPalette(page: Page, entry: string) {
  const palette = page.getByRole('dialog', { name: '快速访问' });
  await page.keyboard.type(entry);
  await expect(palette.getByRole('option').first()).toContainText(entry);
  await page.keyboard.press('Enter');
}

const settingsContent = (page: Page) => page.locator('.settings-content');

interface LazyViewCase {
  view: string;
  /** The name of the module the view is built into (the file name's stem before its hash). */
  module: string;
  scenario?: Record<string, unknown>;
  signedIn?: boolean;
  /** Brings the page to where the view is one action away; what this loads is not counted. */
  reach: (page: Page) => Promise<unknown>;
  /** The action that opens the view. */
  open: (page: Page) => Promise<unknown>;
  /** Content only the loaded view draws. */
  drawn: (page: Page) => Locator;
}

const settingsPage = (view: string, module: string, entry: string, drawn: (page: Page) => Locator): LazyViewCase => ({
  view,
  module,
  reach: openSettings,
  open: (page) => settingsEntry(page, entry).click(),
  drawn,
});

const ann = { id: 'user-ann', name: 'Ann', username: 'ann', password: 'correct horse battery', owner: true };

const cases: LazyViewCase[] = [
  {
    view: 'the connection diagnostics page',
    module: 'ConnectionDiagnosticsPage',
    reach: openWorkspace,
    open: async (page) => {
      await page.getByRole('button', { name: '更多', exact: true }).click();
      await page.getByRole('menuitem', { name: '连接诊断' }).click();
    },
    drawn: (page) => settingsContent(page).getByRole('combobox', { name: '检查对象' }),
  },
  settingsPage('the model settings page', 'ModelSettingsPage', '模型', (page) => settingsContent(page).getByRole('heading', { name: '模型接入' })),
  settingsPage('the execution settings page', 'ExecutionSettings', '执行与文件夹', (page) => settingsContent(page).getByRole('heading', { level: 2 })),
  settingsPage('the devices page', 'DevicesPage', '设备连接', (page) => settingsContent(page).getByRole('heading', { level: 2 })),
  settingsPage('the attention page', 'AttentionPage', '待办中心', (page) => page.getByRole('region', { name: '待办中心' }).getByRole('button', { name: '刷新' })),
  settingsPage('the knowledge library', 'KnowledgeLibrary', '技能与记忆', (page) => settingsContent(page).getByRole('heading', { level: 2 })),
  settingsPage('the model connections dialog', 'ModelConnectionsDialog', '模型连接', (page) => page.getByRole('dialog').getByRole('button').first()),
  settingsPage('the keyboard dialog', 'ShortcutsDialog', '键盘与输入', (page) => page.getByRole('dialog').getByRole('button').first()),
  settingsPage('the About dialog', 'AboutDialog', '关于 Tarnwey', (page) => page.getByRole('dialog').locator('.about-tarnwey-versions')),
  {
    view: 'the workbench inspector',
    module: 'WorkbenchInspector',
    reach: openWorkspace,
    open: (page) => page.getByRole('button', { name: '展开工作台检视' }).click(),
    drawn: (page) => page.getByRole('complementary', { name: '工作台检视' }).getByRole('tab').first(),
  },
  {
    view: "the inspector's artifacts tab",
    module: 'ArtifactsPane',
    reach: openInspector,
    open: (page) => page.getByRole('complementary', { name: '工作台检视' }).getByRole('tab', { name: /产物/ }).click(),
    drawn: (page) => page.locator('#live-inspector-body').locator('button, li, p').first(),
  },
  {
    view: "the inspector's cluster tab",
    module: 'ClusterPane',
    reach: openInspector,
    open: (page) => page.getByRole('complementary', { name: '工作台检视' }).getByRole('tab', { name: /集群/ }).click(),
    drawn: (page) => page.locator('#live-inspector-body').locator('button, li, p').first(),
  },
  {
    view: 'the quick-access palette',
    module: 'QuickAccessPalette',
    reach: async (page) => {
      await openWorkspace(page);
      await expect(composer(page)).toBeVisible();
    },
    open: (page) => page.keyboard.press('Control+k'),
    drawn: (page) => page.getByRole('dialog', { name: '快速访问' }).getByRole('option').first(),
  },
  {
    view: "the composer's menus",
    module: 'ComposerMenus',
    reach: async (page) => {
      await openWorkspace(page);
      await composer(page).click();
    },
    open: (page) => page.keyboard.type('/'),
    drawn: (page) => page.getByRole('dialog', { name: '快捷指令' }).getByRole('option').first(),
  },
  {
    view: "the rail's activity popovers",
    module: 'ActivityPopovers',
    reach: openWorkspace,
    open: (page) => page.getByRole('button', { name: '查看模型活动' }).click(),
    drawn: (page) => page.getByRole('dialog', { name: '此Node的模型活动' }).locator('.activity-rates.large'),
  },
  {
    view: 'the template library',
    module: 'PromptTemplateLibrary',
    reach: async (page) => {
      await openWorkspace(page);
      await openPalette(page);
    },
    open: (page) => chooseFromPalette(page, '提示词模板'),
    drawn: (page) => page.getByRole('dialog', { name: '提示词模板' }).getByRole('button', { name: '新建模板' }),
  },
  {
    view: 'the export dialog',
    module: 'ConversationExportDialog',
    reach: async (page) => {
      await openWorkspace(page);
      await rows(page).first().click();
      await openPalette(page);
    },
    open: (page) => chooseFromPalette(page, '导出会话'),
    drawn: (page) => page.getByRole('dialog', { name: '导出会话' }).getByRole('button', { name: '下载导出文件' }),
  },
  {
    view: "the history's rename dialog",
    module: 'HistoryDialogs',
    reach: async (page) => {
      await openWorkspace(page);
      await page.getByRole('button', { name: /^会话操作：/ }).first().click();
    },
    open: (page) => page.getByRole('menuitem', { name: /^重命名/ }).click(),
    drawn: (page) => page.getByRole('dialog', { name: '重命名会话' }).getByRole('textbox', { name: '会话名称' }),
  },
  {
    view: 'the find bar',
    module: 'FindBar',
    reach: async (page) => {
      await openWorkspace(page);
      await rows(page).first().click();
      await expect(composer(page)).toBeVisible();
    },
    open: (page) => page.keyboard.press('Control+f'),
    drawn: (page) => page.getByRole('search', { name: '在当前会话中查找' }).getByRole('searchbox'),
  },
  {
    view: 'the markdown renderer',
    module: 'MarkdownMessage',
    reach: openWorkspace,
    open: (page) => rows(page).first().click(),
    drawn: (page) => page.locator('.message-markdown:not(.message-markdown-pending)').first(),
  },
  {
    view: 'the file preview dialog',
    module: 'FilePreviewDialog',
    reach: async (page) => {
      await openWorkspace(page);
      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: '添加附件' }).click();
      await (await chooser).setFiles([{ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('Meeting notes\nsecond line') }]);
      await expect(page.getByRole('list', { name: '已选文件' }).getByText('已备妥')).toBeVisible(LOADED);
    },
    open: (page) => page.getByRole('button', { name: '预览 notes.txt' }).click(),
    drawn: (page) => page.getByRole('dialog', { name: 'notes.txt' }).locator('.office-text'),
  },
  {
    view: 'the sign-in screen',
    module: 'SignInScreen',
    signedIn: false,
    scenario: { seed: 'empty', users: [ann] },
    reach: async () => undefined,
    open: (page) => page.goto('/'),
    drawn: (page) => page.locator('form input[name="password"]'),
  },
];

/** The page's script modules requested from now on. */
function moduleRequests(page: Page): string[] {
  const requested: string[] = [];
  page.on('request', (request) => {
    if (/\/assets\/.*\.js$/.test(request.url())) requested.push(request.url());
  });
  return requested;
}

/** The script modules the document as served loads (a lazy view's load adds preload hints of its own to the live one). */
async function firstLoad(page: Page): Promise<string[]> {
  const reply = await page.request.get('/');
  const html = await reply.text();
  return [...html.matchAll(/(?:src|href)="([^"]+\.js)"/g)].map((match) => new URL(match[1]!, reply.url()).href);
}

test.describe('each view loaded on demand is drawn when opened', () => {
  test.beforeEach(async ({ page }) => {
    // The page's idle prefetch never comes, so each view below is loaded by being opened.
    await page.addInitScript(() => {
      window.requestIdleCallback = () => 0;
    });
  });

  for (const entry of cases) {
    test.describe(entry.view, () => {
      if (entry.scenario) test.use({ scenario: entry.scenario });
      if (entry.signedIn === false) test.use({ signedIn: false });

      test(`${entry.view} fetches its module when opened and draws its content`, async ({ page }) => {
        const before = moduleRequests(page);
        await entry.reach(page);
        const known = new Set([...before, ...(await firstLoad(page))]);
        const opening = moduleRequests(page);
        await entry.open(page);
        await expect(entry.drawn(page)).toBeVisible(LOADED);
        await expect(page.locator('.lazy-view-pending')).toHaveCount(0);
        // Neither in the first load nor brought by the steps before: the view came on demand.
        const own = new RegExp(`/assets/${entry.module}-[\\w-]+\\.js$`);
        expect([...known].filter((address) => own.test(address))).toEqual([]);
        expect(opening.filter((address) => own.test(address))).toHaveLength(1);
      });
    });
  }
});

test('the idle prefetch fetches the views after the first rows are drawn', async ({ page }) => {
  const requested: { address: string; at: number }[] = [];
  page.on('request', (request) => {
    if (/\/assets\/.*\.js$/.test(request.url())) requested.push({ address: request.url(), at: Date.now() });
  });
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible(LOADED);
  // The markdown renderer is fetched by the prefetch alone: nothing on the first screen draws it.
  await expect.poll(() => requested.some((entry) => /MarkdownMessage/.test(entry.address)), { timeout: 20_000 }).toBe(true);
  // So are the views a prefetched module holds: the inspector's tabs, before the rail first opens.
  await expect.poll(() => requested.some((entry) => /\/ClusterPane-/.test(entry.address)), { timeout: 20_000 }).toBe(true);
  const painted = await page.evaluate(() => performance.timeOrigin + performance.getEntriesByName('tarnwey:rows-painted')[0]!.startTime);
  const served = await firstLoad(page);
  const later = requested.filter((entry) => !served.includes(entry.address) && !entry.address.includes('worker'));
  expect(later.length).toBeGreaterThan(0);
  // A millisecond of slack: the two clocks are read in different processes.
  for (const entry of later) expect(entry.at).toBeGreaterThanOrEqual(Math.floor(painted) - 1);
});
