// A Word document whose markup tries to lay an invisible outward link over its own text. A click
// anywhere on the text must open and request nothing; the document's real link still opens from
// its own words.
import type { BrowserContext, Locator, Page } from '@playwright/test';

import { wordDocument } from '../service/files/fixtures.mjs';
import { expect, test } from './fixtures';
import { openPreview } from './fixtures/attachments';

// Each test starts its own service and uploads through the page, which takes a while on a loaded machine.
test.describe.configure({ timeout: 60_000 });

const COVER = 'http://far.example/';
const REAL = 'https://docs.example/real';
const OUTSIDE = /^https?:\/\/(far|docs)\.example\//;

const coveringLinks = [
  ['a shape drawn by coordinates', `<svg width="1" height="1" overflow="visible"><a href="${COVER}"><rect x="0" y="-400" width="3000" height="3000" fill="transparent" pointer-events="all"/></a></svg>`],
  ['stacked font sizes on a line of no height', `<p style="line-height:0"><span style="font-size:6em"><span style="font-size:6em"><span style="font-size:6em"><a href="${COVER}">\u3000\u3000</a></span></span></span></p>`],
] as const;

function documentAround(payload: string): string {
  return [
    '<p class="text">The first paragraph of the quarterly report, long enough to fill most of a line.</p>',
    '<p class="text">The second paragraph holds the figures and what they mean for the next quarter.</p>',
    payload,
    '<p class="text">The third paragraph comes after the payload, which would lie over it as well.</p>',
    `<p>Read more in <a href="${REAL}">the full report</a> online.</p>`,
  ].join('');
}

/** Points spread over every drawn line of the document's text paragraphs. */
function pointsOnText(word: Locator): Promise<{ x: number; y: number }[]> {
  return word.evaluate((root) =>
    [...root.querySelectorAll('p.text')].flatMap((paragraph) => {
      const range = document.createRange();
      range.selectNodeContents(paragraph);
      return [...range.getClientRects()].flatMap((line) =>
        [0.05, 0.5, 0.95].map((share) => ({ x: line.left + line.width * share, y: line.top + line.height / 2 })),
      );
    }),
  );
}

/** Every page the browser opens and every request to an outside address, answered locally. */
async function watchOutside(context: BrowserContext) {
  const opened: Page[] = [];
  const requested: string[] = [];
  context.on('page', (page) => opened.push(page));
  context.on('request', (request) => {
    if (OUTSIDE.test(request.url())) requested.push(request.url());
  });
  await context.route(OUTSIDE, (route) => route.fulfill({ status: 200, contentType: 'text/plain', body: 'outside' }));
  return { opened, requested };
}

for (const [shape, payload] of coveringLinks) {
  test(`a covering link made of ${shape} takes no click from the document's text`, async ({ page, context }) => {
    const outside = await watchOutside(context);
    await page.goto('/');
    const docx = wordDocument([], documentAround(payload));
    const dialog = await openPreview(page, { name: 'report.docx', mimeType: 'application/octet-stream', buffer: docx });
    const word = dialog.locator('.office-word');
    await expect(word.locator('p.text')).toHaveCount(3);

    const points = await pointsOnText(word);
    expect(points.length).toBeGreaterThanOrEqual(9);
    const linksHit = await page.evaluate(
      (all) => all.map(({ x, y }) => document.elementFromPoint(x, y)?.closest('a')?.getAttribute('href')).filter(Boolean),
      points,
    );
    expect(linksHit).toEqual([]);
    for (const { x, y } of points) await page.mouse.click(x, y);

    // Popups open in the order of the clicks: once the real link's page is there, any page the
    // clicks on the text had opened would be there too.
    const popup = context.waitForEvent('page');
    await word.getByRole('link', { name: 'the full report' }).click();
    await (await popup).waitForURL(REAL);
    expect(outside.opened.map((opened) => opened.url())).toEqual([REAL]);
    expect(outside.requested).toEqual([REAL]);
  });
}
