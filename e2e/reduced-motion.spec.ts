// The devices' endless animations stop when the system asks for reduced motion: the rule that
// stops them must come after the rules that start them, in the order the sheets load.
import { expect, test } from '@playwright/test';
import { fileURLToPath } from 'node:url';

const sheet = (path: string) => fileURLToPath(new URL(`../web/network/${path}`, import.meta.url));

test('the queue ring and the topology halo and pulse stand still with reduced motion, and move without it', async ({ page }) => {
  await page.setContent(
    '<span class="queue-ring"></span><svg><circle class="topology-halo" r="5"></circle><path class="topology-pulse" d="M0 0h9"></path></svg>',
  );
  await page.addStyleTag({ path: sheet('network.css') });
  await page.addStyleTag({ path: sheet('topology/topology.css') });
  const animations = () =>
    page.evaluate(() => ['.queue-ring', '.topology-halo', '.topology-pulse'].map((selector) => getComputedStyle(document.querySelector(selector)!).animationName));
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  expect(await animations()).toEqual(['rotate', 'halo', 'wire-pulse']);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  expect(await animations()).toEqual(['none', 'none', 'none']);
});
