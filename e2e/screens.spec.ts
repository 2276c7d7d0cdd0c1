// The page's screens in both languages and both themes: sign-in, set-up, the workspace and About,
// a conversation with its inspector tabs, history filter, context panel, template library and
// keyboard dialog, every settings page and dialog, a reply's task list, the execution settings'
// consent, and the composer with attachments and the preview of each kind of file. Each check
// measures what a person would see go wrong (cut texts, faint marks, touching or escaping
// elements, controls in the browser's own face, selects without their chevron, stretched check
// boxes); the screenshots are kept under build/test-results/screens for a look.
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import type { Locator, Page } from '@playwright/test';

import { pdfDocument, wordDocumentOf } from '../service/files/fixtures.mjs';
import { expect, test } from './fixtures';
import { chooseFromPalette } from './fixtures/palette';
import { screenFindings, soundScreen } from './screen-checks';

const screens = resolve(import.meta.dirname, '..', 'build', 'test-results', 'screens');
const owner = { id: 'user-ann', name: 'Ann Lindqvist', username: 'ann', password: 'correct horse battery', owner: true };

const looks = [
  { language: 'zh-CN', theme: 'light' },
  { language: 'zh-CN', theme: 'dark' },
  { language: 'en', theme: 'light' },
  { language: 'en', theme: 'dark' },
] as const;

async function open(page: Page, language: string, theme: string) {
  await page.addInitScript(
    ([chosenLanguage, chosenTheme]) => {
      localStorage.setItem('tarnwey.ui.language', chosenLanguage!);
      localStorage.setItem('tarnwey.ui.theme', chosenTheme!);
    },
    [language, theme],
  );
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto('/');
}

async function keep(page: Page, name: string) {
  mkdirSync(screens, { recursive: true });
  // Texts are measured in the page's own font, not the fallback drawn while it loads.
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  // Let entrance animations settle so the picture shows the resting state (endless ones never do,
  // nor do those the page holds paused behind an open dialog until it closes). The wait is bounded:
  // an animation that does not end is named rather than waited on for the whole test's time.
  const unfinished = await page.evaluate(async (limit) => {
    const finite = document
      .getAnimations()
      .filter((animation) => animation.playState !== 'paused' && animation.effect?.getComputedTiming().endTime !== Infinity);
    const settled = Promise.all(finite.map((animation) => animation.finished.catch(() => undefined))).then(() => true);
    if (await Promise.race([settled, new Promise<false>((done) => setTimeout(() => done(false), limit))])) return [];
    return finite
      .filter((animation) => animation.playState !== 'finished' && animation.playState !== 'idle')
      .map((animation) => {
        const target = (animation.effect as KeyframeEffect | null)?.target;
        const kind = 'animationName' in animation ? String(animation.animationName) : 'transitionProperty' in animation ? String(animation.transitionProperty) : 'script';
        return `${kind} on ${target?.localName ?? '?'}.${String(target?.className ?? '')} (${animation.playState}, at ${String(animation.currentTime)})`;
      });
  }, 10_000);
  expect(unfinished, `${name}: animations that do not end`).toEqual([]);
  await page.screenshot({ path: join(screens, `${name}.png`) });
}

type Box = { x: number; y: number; width: number; height: number };
const boxOf = async (locator: Locator): Promise<Box> => {
  const box = await locator.boundingBox();
  if (!box) throw new Error('the element is not shown');
  return box;
};

/** Whether the text of each element fits without being cut. */
const uncut = (locator: Locator) => locator.evaluateAll((elements) => elements.map((element) => element.scrollWidth <= element.clientWidth));

/** The WCAG contrast ratio between an element's text colour and the background behind it. */
function contrastOf(locator: Locator) {
  return locator.evaluate((element) => {
    const channels = (colour: string) => {
      const probe = document.createElement('canvas').getContext('2d')!;
      probe.fillStyle = colour;
      probe.fillRect(0, 0, 1, 1);
      return [...probe.getImageData(0, 0, 1, 1).data];
    };
    let backdrop: Element | null = element;
    while (backdrop && channels(getComputedStyle(backdrop).backgroundColor)[3] === 0) backdrop = backdrop.parentElement;
    const luminance = ([red, green, blue]: number[]) => {
      const linear = (value: number) => {
        const share = value / 255;
        return share <= 0.03928 ? share / 12.92 : ((share + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * linear(red!) + 0.7152 * linear(green!) + 0.0722 * linear(blue!);
    };
    const text = luminance(channels(getComputedStyle(element).color));
    const back = luminance(channels(backdrop ? getComputedStyle(backdrop).backgroundColor : '#fff'));
    return (Math.max(text, back) + 0.05) / (Math.min(text, back) + 0.05);
  });
}

for (const { language, theme } of looks) {
  const look = `${language}-${theme}`;

  test.describe(`the sign-in screens, ${look}`, () => {
    test.describe('login', () => {
      test.use({ signedIn: false, scenario: { seed: 'empty', users: [owner] } });

      test('shows a readable wordmark, spaced journey steps and the language selector in the form column', async ({ page }) => {
        await open(page, language, theme);
        await expect(page.locator('.auth-form h2')).toBeVisible();
        await keep(page, `sign-in-${look}`);

        expect(await contrastOf(page.locator('.auth-brand .tarnwey-wordmark'))).toBeGreaterThanOrEqual(4.5);

        const steps = page.locator('.journey > span');
        await expect(steps).toHaveCount(3);
        for (const step of await steps.all()) {
          const icon = await boxOf(step.locator('svg'));
          const label = await step.evaluate((element) => {
            const range = document.createRange();
            range.selectNodeContents(element.lastChild!);
            const { x, y, width, height } = range.getBoundingClientRect();
            return { x, y, width, height };
          });
          const apart = Math.max(label.y - (icon.y + icon.height), label.x - (icon.x + icon.width));
          expect(apart).toBeGreaterThanOrEqual(4);
        }

        const column = await boxOf(page.locator('.auth-form-inner'));
        const selector = page.locator('.auth-form .language-control');
        const control = await boxOf(selector);
        expect(control.x).toBeGreaterThanOrEqual(column.x - 1);
        expect(control.x + control.width).toBeLessThanOrEqual(column.x + column.width + 1);
        const label = await boxOf(selector.locator('label > span'));
        const lineHeight = await selector.locator('label > span').evaluate((element) => parseFloat(getComputedStyle(element).lineHeight) || 16);
        expect(label.height).toBeLessThan(lineHeight * 1.5);
      });
    });

    test.describe('set-up', () => {
      test.use({ signedIn: false, scenario: { seed: 'empty', setupCode: 'SETUP-CODE-4242' } });

      test('keeps the language selector in the form column above the set-up form', async ({ page }) => {
        await open(page, language, theme);
        await expect(page.locator('form input[name="code"]')).toBeVisible();
        await keep(page, `set-up-${look}`);
        const column = await boxOf(page.locator('.auth-form-inner'));
        const control = await boxOf(page.locator('.auth-form .language-control'));
        expect(control.x + control.width).toBeLessThanOrEqual(column.x + column.width + 1);
        expect(control.y + control.height).toBeLessThanOrEqual(column.y + 1);
      });
    });
  });

  test.describe(`the workspace, ${look}`, () => {
    test.use({ scenario: { seed: 'empty', users: [owner] } });

    test('shows the version in the rail, and About without gaps', async ({ page }) => {
      await open(page, language, theme);
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      await keep(page, `workspace-${look}`);
      const rail = page.locator('.workbench-rail');
      await rail.locator('.about-tarnwey-entry').click();
      const dialog = page.getByRole('dialog');
      await expect(dialog.locator('.about-tarnwey-note')).toBeVisible();
      await keep(page, `about-${look}`);

      expect(await uncut(rail.locator('.sidebar-version'))).toEqual([true]);
      const railBox = await boxOf(rail);
      const entry = await boxOf(rail.locator('.about-tarnwey-entry'));
      expect(entry.x + entry.width).toBeLessThanOrEqual(railBox.x + railBox.width);
      const versions = await boxOf(dialog.locator('.about-tarnwey-versions'));
      const note = await boxOf(dialog.locator('.about-tarnwey-note'));
      const actions = await boxOf(dialog.locator('.about-tarnwey-actions'));
      // The note keeps its distance from the versions card and is set as a quiet note.
      expect(note.y - (versions.y + versions.height)).toBeGreaterThanOrEqual(12);
      expect(await dialog.locator('.about-tarnwey-note').evaluate((element) => getComputedStyle(element).fontSize)).toBe('12px');
      // Between the note and the actions there is only the actions row's own spacing.
      expect(actions.y - (note.y + note.height)).toBeLessThanOrEqual(24);
    });
  });
}

const english: Record<string, string> = JSON.parse(readFileSync(resolve(import.meta.dirname, '..', 'resources', 'messages', 'en.json'), 'utf8'));
/** A text of the page as the look's language shows it. */
const say = (language: string, text: string) => (language === 'en' ? (english[text] ?? text) : text);

// Boxes that may scroll sideways on purpose: documents, tables, code and diffs wider than their frame.
const SIDEWAYS = ['.office-content', '.office-table-scroll', '.pdf-viewer-stage', '.image-viewer-stage', 'pre', '.diff-lines', '.message-markdown table', '.table-scroll'];

// What a view shows while it loads: a spinning loader, or a region (a lazily loaded view's stand-in,
// a list being read, a loading line) that says it is busy.
const LOADING = '.spin, [aria-busy="true"]';

// The endless animations the page runs by design, each by its key frames and the element that shows
// what it stands for: a loader turns while something loads; a running row's state, the rail's
// running operations and devices, the queue's ring, the topology's executing devices and moving
// wires, a live reasoning trace and a conversation's activity line turn or pulse while that work
// runs; the devices page's radar pulses while it looks for devices. Any other endless animation is
// a fault: it keeps an idle window working. (The connection dot breathes by steps its component
// sets, not by an animation.)
const ENDLESS: Readonly<Record<string, string>> = {
  rotate: '.spin, .queue-ring',
  'history-spin': '.conversation-item-state.is-running',
  'activity-spin': '.operation-spin',
  'activity-breathe': '.operation-spin',
  'activity-pulse': '.activity-device-running',
  halo: '.topology-halo',
  'wire-pulse': '.topology-pulse',
  radar: '.radar-pulse',
  'trace-breathe': '.trace-pulse',
  'trace-blink': '.trace-cursor',
  'tw-activity-orbit': '.activity-orbit',
};

/**
 * The endless animations running now, each with its key frames' name, its element, what it changes
 * and whether `ENDLESS` names it for that element.
 */
function endlessAnimations(page: Page) {
  return page.evaluate(
    (named) =>
      document
        .getAnimations()
        .filter((animation) => animation.playState === 'running' && animation.effect?.getComputedTiming().endTime === Infinity)
        .map((animation) => {
          const effect = animation.effect as KeyframeEffect;
          const target = effect.target;
          const name = 'animationName' in animation ? String(animation.animationName) : 'script';
          const properties = [...new Set(effect.getKeyframes().flatMap((frame) => Object.keys(frame).filter((key) => !['offset', 'easing', 'composite', 'computedOffset'].includes(key))))];
          const selector = named[name];
          return {
            name,
            element: target ? `${target.localName}.${target.getAttribute('class') ?? ''}${effect.pseudoElement ?? ''}` : '?',
            properties,
            designed: target !== null && selector !== undefined && target.matches(selector),
          };
        }),
    ENDLESS,
  );
}

/** The endless animations that no design names for the element they run on. */
async function unnamedEndless(page: Page) {
  return (await endlessAnimations(page)).filter((animation) => !animation.designed).map(({ name, element }) => `${name} on ${element}`);
}

/**
 * Keeps the screenshot and checks the screen once the view has loaded (a loading state that never
 * settles fails here), each finding a soft failure named by the view.
 */
async function look(page: Page, name: string) {
  await expect(page.locator(LOADING).filter({ visible: true }), `${name} is still loading`).toHaveCount(0, { timeout: 20_000 });
  await keep(page, name);
  const findings = await screenFindings(page, SIDEWAYS);
  expect.soft(findings, name).toEqual(soundScreen);
  expect.soft(await unnamedEndless(page), `${name}: endless animations that no design names`).toEqual([]);
}

async function openConversation(page: Page, title: string) {
  await page.locator('.conversation-row', { hasText: title }).click();
  await expect(page.locator('.conversation-row.selected', { hasText: title })).toBeVisible();
}

const runFromPalette = (page: Page, language: string, entry: string) => chooseFromPalette(page, say(language, entry), say(language, '快速访问'));

async function closeDialog(page: Page) {
  await page.keyboard.press('Escape');
  await expect(page.locator('dialog[open]')).toHaveCount(0);
}

const word = wordDocumentOf(
  '<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Quarterly report</w:t></w:r></w:p>' +
    '<w:p><w:r><w:t xml:space="preserve">Revenue rose </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>12 %</w:t></w:r><w:r><w:t xml:space="preserve"> in </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>March</w:t></w:r></w:p>' +
    '<w:tbl><w:tr><w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Region</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Sum</w:t></w:r></w:p></w:tc></w:tr>' +
    '<w:tr><w:tc><w:p><w:r><w:t>North</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>1,200</w:t></w:r></w:p></w:tc></w:tr></w:tbl>',
);
// One tiny red picture.
const PICTURE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
const attachments = [
  { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('Meeting notes\nsecond line\n') },
  { name: 'plan.md', mimeType: 'text/markdown', buffer: Buffer.from('# Plan\n\n- [x] draft\n- [ ] review\n\n**Owner**: Ann\n') },
  { name: 'figures.csv', mimeType: 'text/csv', buffer: Buffer.from('region,sum\nNorth,1200\nSouth,980\n') },
  { name: 'report.docx', mimeType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', buffer: word },
  { name: 'pages.pdf', mimeType: 'application/pdf', buffer: pdfDocument(3) },
  { name: 'picture.png', mimeType: 'image/png', buffer: PICTURE },
];

for (const { language, theme } of looks) {
  const lookName = `${language}-${theme}`;

  test.describe(`the workspace's views, ${lookName}`, () => {
    // Each test opens many views on its own service; the PDF preview also loads its engine.
    test.describe.configure({ timeout: 300_000 });

    test('a conversation with its history filter, inspector tabs, context panel, template library and keyboard dialog', async ({ page }) => {
      await open(page, language, theme);
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      await openConversation(page, '整理 0.1.35 的发布说明');
      await look(page, `conversation-${lookName}`);

      // The connection dot breathes by its opacity alone, down to .45 at half its cycle; whatever runs
      // endlessly is named above for what it shows (`look` checks that).
      await page.waitForFunction(() => document.querySelector<HTMLElement>(".connection-status[data-online='true'] .connection-dot")?.style.opacity === '0.529');

      await page.locator('.history-filter-toggle').click();
      await expect(page.locator('.history-filter-popover')).toBeVisible();
      await look(page, `history-filter-${lookName}`);
      await page.keyboard.press('Escape');

      // The row's more button never covers the row's time or state.
      const row = page.locator('.history-row', { hasText: '升级构建工具链' });
      await row.hover();
      const more = await boxOf(row.locator('.context-more'));
      const state = await boxOf(row.locator('.conversation-item-meta'));
      expect(state.x + state.width).toBeLessThanOrEqual(more.x);
      expect(await uncut(row.locator('.conversation-item-meta > *'))).not.toContain(false);

      await page.locator('.rail-toggle').click();
      const inspector = page.getByRole('complementary', { name: say(language, '工作台检视') });
      const tabs = inspector.getByRole('tab');
      await expect(tabs.first()).toBeVisible();
      for (let index = 0; index < (await tabs.count()); index += 1) {
        await tabs.nth(index).click();
        await expect(tabs.nth(index)).toHaveAttribute('aria-selected', 'true');
        await look(page, `inspector-${index + 1}-${lookName}`);
        const card = inspector.locator('.inspector-artifact-card');
        if ((await card.count()) > 0) {
          // The deliverable's diff counts its two added lines and colours them.
          await expect(card.locator('summary')).toContainText('+2');
          await card.locator('summary').click();
          await expect(card.locator('.diff-line.is-added')).toHaveCount(2);
          await look(page, `inspector-diff-${lookName}`);
        }
      }

      await page.getByRole('button', { name: say(language, '更多会话操作') }).click();
      await page.getByRole('menu', { name: say(language, '更多会话操作') }).getByText(say(language, '会话上下文')).click();
      await expect(page.getByRole('dialog', { name: say(language, '会话上下文') })).toBeVisible();
      await look(page, `context-panel-${lookName}`);
      await closeDialog(page);

      await runFromPalette(page, language, '提示词模板');
      await expect(page.getByRole('dialog', { name: say(language, '提示词模板') })).toBeVisible();
      await look(page, `template-library-${lookName}`);
      await closeDialog(page);

      await runFromPalette(page, language, '键盘与输入');
      const keys = page.getByRole('dialog', { name: say(language, '键盘与输入') });
      await expect(keys).toBeVisible();
      await look(page, `keyboard-${lookName}`);
      // The descriptions of the shortcuts start on one line down the dialog.
      const starts = await keys.locator('dd').evaluateAll((items) => [...new Set(items.map((item) => Math.round(item.getBoundingClientRect().left)))]);
      expect(starts.length).toBeLessThanOrEqual(1);
      await closeDialog(page);

      // A stage waiting on this device, its long title beside its line in the rail's width.
      await openConversation(page, '迁移测试数据库的表结构');
      await inspector.getByRole('tab').first().click();
      await expect(inspector.locator('.journey-stage')).not.toHaveCount(0);
      await look(page, `inspector-waiting-${lookName}`);
      // Its line ("本机工作站 · 等待") is read on one line, not squeezed a few characters a line.
      const stageLine = inspector.locator('.journey-stage-line').first();
      expect(await stageLine.evaluate((line) => {
        const range = document.createRange();
        range.selectNodeContents(line);
        return new Set([...range.getClientRects()].filter((rect) => rect.width > 1).map((rect) => Math.round(rect.top))).size;
      })).toBe(1);
    });

    test('a narrow window of 960 pixels keeps the titles, tabs and search of the history readable', async ({ page }) => {
      await open(page, language, theme);
      await page.setViewportSize({ width: 960, height: 700 });
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      await openConversation(page, '在构建服务器上跑完整回归测试');
      await look(page, `narrow-${lookName}`);
      // The search field's placeholder is shown whole.
      const search = page.locator('.history-search input');
      expect(await search.evaluate((input: HTMLInputElement) => {
        const probe = document.createElement('span');
        const style = getComputedStyle(input, '::placeholder');
        probe.style.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        probe.style.position = 'absolute';
        probe.textContent = input.placeholder;
        document.body.append(probe);
        const needed = probe.getBoundingClientRect().width;
        probe.remove();
        const inner = input.clientWidth - parseFloat(getComputedStyle(input).paddingLeft) - parseFloat(getComputedStyle(input).paddingRight);
        return needed <= inner + 1;
      })).toBe(true);
    });

    test('every settings page and dialog', async ({ page }) => {
      await open(page, language, theme);
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      await page.getByRole('button', { name: say(language, '设备与模型'), exact: true }).first().click();
      const entries = page.locator('.settings-nav button');
      await expect(entries.first()).toBeVisible();
      const count = await entries.count();
      // The first entry is the way back to the conversation.
      for (let index = 1; index < count; index += 1) {
        if ((await page.locator('.settings-nav').count()) === 0) {
          await page.getByRole('button', { name: say(language, '设备与模型'), exact: true }).first().click();
        }
        const entry = entries.nth(index);
        const id = await entry.getAttribute('data-nav');
        await entry.click();
        // A view's entry is marked current once its view is drawn in place of the last one; a
        // dialog's entry opens its dialog.
        await expect(page.locator(`.settings-nav [data-nav="${id}"][aria-current="page"]`).or(page.locator('dialog[open]')).first()).toBeVisible();
        await look(page, `settings-${index}-${lookName}`);
        if ((await page.locator('dialog[open]').count()) > 0) await closeDialog(page);
      }
    });

    test("a reply's markdown task list and the execution settings' consent check box", async ({ page }) => {
      await open(page, language, theme);
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      await openConversation(page, '把 CSV 导入改为流式解析');
      const items = page.locator('.message-markdown li:has(> input[type="checkbox"])');
      await expect(items).toHaveCount(3);
      await items.first().scrollIntoViewIfNeeded();
      await look(page, `task-list-${lookName}`);
      // Each box sits in its item's first line, beside its text, inside the reply's column.
      for (const item of await items.all()) {
        const box = await boxOf(item.locator('input'));
        const line = await item.evaluate((element) => {
          const range = document.createRange();
          range.selectNodeContents(element.lastChild!);
          const { top, left } = range.getClientRects()[0]!;
          return { top, left, column: element.closest('.message-markdown')!.getBoundingClientRect().left };
        });
        expect(Math.abs(box.y + box.height / 2 - (line.top + 10))).toBeLessThan(10);
        expect(line.left).toBeGreaterThan(box.x + box.width);
        expect(box.x).toBeGreaterThanOrEqual(line.column);
      }

      await page.getByRole('button', { name: say(language, '设备与模型'), exact: true }).first().click();
      await page.locator('.settings-nav button', { hasText: say(language, '执行与文件夹') }).click();
      const consent = page.locator('.execution-policy-confirm');
      await consent.scrollIntoViewIfNeeded();
      await look(page, `execution-consent-${lookName}`);
      // The check box keeps its own size and its text starts beside it, on the box's line.
      const check = await boxOf(consent.locator('input'));
      const text = await boxOf(consent.locator('span'));
      expect(check.width).toBeLessThanOrEqual(20);
      expect(text.x).toBeGreaterThan(check.x + check.width);
      expect(Math.abs(text.y - check.y)).toBeLessThan(12);
    });

    test('the composer with attachments and the preview of each kind of file', async ({ page }) => {
      await open(page, language, theme);
      await expect(page.getByTestId('live-connection')).toHaveAttribute('data-online', 'true');
      // A message holds at most five files: two batches, each looked at, previewed and removed.
      const list = page.locator('.composer-file-list');
      for (const [batchIndex, batch] of [attachments.slice(0, 3), attachments.slice(3)].entries()) {
        const chooser = page.waitForEvent('filechooser');
        await page.locator('.composer-attach').click();
        await (await chooser).setFiles(batch);
        await expect(list.locator('.file-preview-button')).toHaveCount(batch.length, { timeout: 20_000 });
        await look(page, `composer-attachments-${batchIndex + 1}-${lookName}`);
        // The chosen files are chips, each with its icon, name, size and remove button in one block.
        for (const item of await list.locator('.task-file-item').all()) expect((await boxOf(item)).height).toBeLessThan(60);

        for (const file of batch) {
          await list.getByRole('button', { name: new RegExp(file.name.replace('.', '\\.')) }).first().click();
          const dialog = page.getByRole('dialog', { name: file.name });
          await expect(dialog).toBeVisible();
          if (file.name.endsWith('.pdf')) await expect(dialog.locator('.pdf-page')).toBeVisible({ timeout: 20_000 });
          else await expect(dialog.locator('.office-content, .image-viewer-stage').first()).toBeVisible();
          await expect(dialog.locator('.office-loading')).toHaveCount(0, { timeout: 20_000 });
          if (file.name.endsWith('.docx')) {
            // The Word preview keeps its bold and italic runs and its table.
            await expect(dialog.locator('.office-word strong', { hasText: '12 %' })).toBeVisible();
            await expect(dialog.locator('.office-word em', { hasText: 'March' })).toBeVisible();
            await expect(dialog.locator('.office-word table td')).toHaveCount(4);
          }
          await look(page, `preview-${file.name.replace('.', '-')}-${lookName}`);
          await closeDialog(page);
        }
        for (let left = batch.length; left > 0; left -= 1) {
          await list.locator('.task-file-item').first().locator('.icon-button').last().click();
          await expect(list.locator('.task-file-item')).toHaveCount(left - 1);
        }
      }
    });
  });
}
