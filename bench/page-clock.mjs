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
