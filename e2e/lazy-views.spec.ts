// The views the page loads on demand are prefetched once the page is idle, only after the first rows.
import { expect, test } from './fixtures';

test('the idle prefetch fetches the views after the first rows are drawn', async ({ page }) => {
  const requested: { address: string; at: number }[] = [];
  page.on('request', (request) => {
    if (/\/assets\/.*\.js$/.test(request.url())) requested.push({ address: request.url(), at: Date.now() });
  });
  await page.goto('/');
  await expect(page.locator('.conversation-row').first()).toBeVisible();
  // The markdown renderer is fetched by the prefetch alone: nothing on the first screen draws it.
  await expect.poll(() => requested.some((entry) => /MarkdownMessage/.test(entry.address)), { timeout: 20_000 }).toBe(true);
  const painted = await page.evaluate(() => performance.timeOrigin + performance.getEntriesByName('tarnwey:rows-painted')[0]!.startTime);
  // The document as served (a lazy view's load adds preload hints of its own to the live one).
  const html = await (await page.request.get('/')).text();
  const firstLoad = [...html.matchAll(/(?:src|href)="([^"]+\.js)"/g)].map((match) => new URL(match[1]!, page.url()).href);
  const later = requested.filter((entry) => !firstLoad.includes(entry.address) && !entry.address.includes('worker'));
  expect(later.length).toBeGreaterThan(0);
  // A millisecond of slack: the two clocks are read in different processes.
  for (const entry of later) expect(entry.at).toBeGreaterThanOrEqual(Math.floor(painted) - 1);
});
