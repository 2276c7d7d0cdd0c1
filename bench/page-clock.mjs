// What the page benchmarks share: Debian's Chromium launched the same way, the main-thread clock
// of a page from Chromium's own task accounting, the long tasks it reports, and the mean.
import { chromium } from 'playwright-core';

/** Debian's Chromium, without the background work that would add to the page's figures. */
export function launchBenchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

/** Main-thread busy time of the page so far, in milliseconds. */
export async function mainThreadClock(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  return async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((metric) => metric.name === 'TaskDuration').value * 1000;
  };
}

/** The mean of some measurements; 0 for none. */
export const mean = (values) => values.reduce((sum, value) => sum + value, 0) / Math.max(1, values.length);

/** Collects long tasks from now on; `take()` gives their durations so far. */
export async function watchLongTasks(page) {
  await page.evaluate(() => {
    window.__longTasks = [];
    window.__observer?.disconnect();
    window.__observer = new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((entry) => entry.duration)));
    window.__observer.observe({ type: 'longtask' });
  });
  return {
    async take() {
      // Long tasks are reported after they end; give the last one time to arrive.
      await page.waitForTimeout(300);
      return page.evaluate(() => window.__longTasks);
    },
  };
}

/**
 * Lets the held snapshot reloads go, then measures the main-thread time of one whole five-second
 * reload and of one change notice's reload. `release` lets the held requests continue.
 */
export async function pausedReloadCost(page, release, headers) {
  const busy = await mainThreadClock(page);
  await release();
  await page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  let started = await busy();
  await page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  await page.waitForTimeout(300);
  const reload = (await busy()) - started;
  started = await busy();
  const noticed = page.waitForResponse((reply) => reply.url().endsWith('/api/bootstrap'), { timeout: 15_000 });
  await page.request.post('/api/test/events', { headers, data: { event: 'update', data: {} } });
  await noticed;
  await page.waitForTimeout(300);
  return { reload, notice: (await busy()) - started };
}
