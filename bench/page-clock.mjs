// What the page benchmarks share: the main-thread clock of a page, from Chromium's own task
// accounting.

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
