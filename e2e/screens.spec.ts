// The shell's screens in both languages and both themes: sign-in, set-up, the workspace and About.
// Each check measures what a person would see go wrong (cut texts, faint marks, touching or
// escaping elements); the screenshots are kept under build/test-results/screens for a look.
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';

import type { Locator, Page } from '@playwright/test';

import { expect, test } from './fixtures';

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
  // Let entrance animations settle so the picture shows the resting state (endless ones never do).
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => undefined)),
    ),
  );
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

    test('shows the whole user name in the sidebar footer and the version in the rail, and About without gaps', async ({ page }) => {
      await open(page, language, theme);
      const footer = page.locator('.sidebar-footer');
      await expect(footer.getByTestId('live-connection')).toHaveAttribute('data-connected', 'true');
      await keep(page, `workspace-${look}`);
      const rail = page.locator('.workbench-rail');
      await rail.locator('.about-tarnwey-entry').click();
      const dialog = page.getByRole('dialog');
      await expect(dialog.locator('.about-tarnwey-note')).toBeVisible();
      await keep(page, `about-${look}`);

      expect(await uncut(footer.locator('.sidebar-user, .connection-state'))).toEqual([true, true]);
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
