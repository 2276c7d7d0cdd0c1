// The page's first frame, theme and language in a plain browser against the stand-in service.
import { expect, test } from './fixtures';

const DARK_BACKGROUND = 'rgb(30, 32, 37)';
const LIGHT_BACKGROUND = 'rgb(255, 255, 255)';

test.describe('before any script of the application runs', () => {
  test.use({ colorScheme: 'dark', signedIn: false });

  test('a dark system with empty storage paints dark from the first frame', async ({ page }) => {
    // Hold back every module: the first frame the browser paints owes its theme to the boot
    // script alone.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route(/\/assets\/.*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto('/', { waitUntil: 'commit' });
    await page.waitForFunction(() => document.styleSheets.length > 0);
    const first = await page.evaluate(() => {
      const root = document.documentElement;
      return {
        theme: root.getAttribute('data-theme'),
        preference: root.getAttribute('data-theme-preference'),
        background: getComputedStyle(root).backgroundColor,
        // The document's root is empty: the page's script draws everything in it.
        drawn: document.getElementById('root')?.childElementCount,
      };
    });
    expect(first).toEqual({ theme: 'dark', preference: 'system', background: DARK_BACKGROUND, drawn: 0 });
    // The pixels agree: the frame on screen is dark, not a light flash.
    // (Straight from the compositor: Playwright's own screenshot waits for the held modules.)
    const cdp = await page.context().newCDPSession(page);
    const { data } = await cdp.send('Page.captureScreenshot', {
      format: 'png',
      clip: { x: 5, y: 5, width: 1, height: 1, scale: 1 },
    });
    expect(await page.evaluate(pixelOf, [...Buffer.from(data, 'base64')])).toEqual([30, 32, 37]);
    release();
    await expect(page.locator('.auth-shell, .loading').first()).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  });
});

test.describe('while the page\'s stylesheet is still on its way', () => {
  test.use({ colorScheme: 'dark' });

  test('the script draws the loading screen from the document\'s own rules, and the workspace only once the stylesheet applies', async ({ page }) => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route(/\/assets\/index-[^/]*\.css$/, async (route) => {
      await held;
      await route.continue();
    });
    // Every moment the workspace was in the document without the stylesheet's rules.
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { unstyledWorkspace: string[] }).unstyledWorkspace = seen;
      new MutationObserver(() => {
        if (!document.querySelector('.workspace')) return;
        if (!getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim()) seen.push(document.querySelector('.workspace')!.className);
      }).observe(document, { childList: true, subtree: true });
    });
    const snapshot = page.waitForResponse((reply) => new URL(reply.url()).pathname === '/api/bootstrap' && reply.ok());
    await page.goto('/', { waitUntil: 'commit' });

    const loading = page.locator('.loading');
    await expect(loading.getByText('正在打开 Tarnwey…')).toBeVisible();
    await snapshot;
    const drawn = await loading.evaluate((element) => {
      const box = element.getBoundingClientRect();
      const wordmark = element.querySelector('.tarnwey-wordmark')!.getBoundingClientRect();
      return {
        fillsWindow: box.width === window.innerWidth && box.height === window.innerHeight,
        wordmark: [wordmark.width, wordmark.height],
        wordmarkCentred: Math.abs(wordmark.left + wordmark.width / 2 - window.innerWidth / 2) < 1,
        // The dark theme's muted ink, before the stylesheet's tokens exist.
        ink: getComputedStyle(element).color,
        controls: element.querySelectorAll('select, button').length,
      };
    });
    expect(drawn).toEqual({ fillsWindow: true, wordmark: [202, 63], wordmarkCentred: true, ink: 'rgb(143, 151, 166)', controls: 0 });

    release();
    await expect(page.locator('.workspace')).toBeVisible();
    expect(await page.evaluate(() => (window as unknown as { unstyledWorkspace: string[] }).unstyledWorkspace)).toEqual([]);
    expect(await page.locator('html').evaluate((element) => getComputedStyle(element).getPropertyValue('--canvas').trim())).toBe('#0f1013');
  });
});

// Decodes the one-pixel PNG in the page, where the browser reads images natively.
async function pixelOf(bytes: number[]): Promise<number[]> {
  const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
  const canvas = new OffscreenCanvas(1, 1);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, 0, 0);
  return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
}

test.describe('in a plain browser', () => {
  test.use({ signedIn: false });

  test('the chosen language survives a reload, with html[lang] and English texts', async ({ page }) => {
    // The page's own scripts, the inline boot script among them, all pass the content security policy.
    const refused: string[] = [];
    page.on('console', (message) => {
      if (/Content Security Policy/i.test(message.text())) refused.push(message.text());
    });
    await page.goto('/');
    await expect(page.locator('html')).toHaveAttribute('lang', 'zh-CN');
    await page.getByRole('combobox', { name: '界面语言' }).selectOption('en');
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    await expect(page.getByRole('combobox', { name: 'Interface language' })).toHaveValue('en');
    await page.reload();
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    await expect(page.getByRole('combobox', { name: 'Interface language' })).toHaveValue('en');
    // No Chinese interface text is left on the English sign-in screen.
    const visible = await page.locator('#root').innerText();
    expect(visible.replace('简体中文', '')).not.toMatch(/[\u3400-\u9fff]/);
    expect(refused).toEqual([]);
  });

  test.describe('with a dark system', () => {
    test.use({ colorScheme: 'dark' });

    test('a stored theme wins over the system and survives a reload', async ({ page }) => {
      await page.goto('/');
      await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
      await page.evaluate(() => localStorage.setItem('tarnwey.ui.theme', 'light'));
      await page.reload();
      const root = page.locator('html');
      await expect(root).toHaveAttribute('data-theme', 'light');
      await expect(root).toHaveAttribute('data-theme-preference', 'light');
      expect(await root.evaluate((element) => getComputedStyle(element).backgroundColor)).toBe(LIGHT_BACKGROUND);
      expect(await root.evaluate((element) => getComputedStyle(element).getPropertyValue('--canvas').trim())).toBe('#f7f7f8');
    });
  });
});

test('the dark theme gives every token its dark value', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.goto('/');
  const tokens = await page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    return ['--canvas', '--accent', '--deep', '--bubble'].map((name) => style.getPropertyValue(name).trim());
  });
  // "--deep" has no dark variant; "--bubble" follows the dark "--surface-soft".
  expect(tokens).toEqual(['#0f1013', '#5294ff', '#111318', '#181a1f']);
});
