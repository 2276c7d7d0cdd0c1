import { afterEach, describe, expect, it } from 'vitest';

import { PAGE_STYLE_LIMIT_MS, watchPageStyle } from './page-style';
import { PAGE_STYLE_ID } from './page-style-link';
import { manualClock } from './test-support/manual-clock';

function linkPageStyle(): HTMLLinkElement {
  const link = document.createElement('link');
  link.id = PAGE_STYLE_ID;
  link.rel = 'stylesheet';
  link.media = 'print';
  document.head.append(link);
  return link;
}

describe('the page stylesheet', () => {
  let clock = manualClock();
  afterEach(() => {
    document.getElementById(PAGE_STYLE_ID)?.remove();
    clock = manualClock();
  });

  it('is applied from the start in a page that links none (the development server, tests)', () => {
    expect(watchPageStyle(document, clock).applied()).toBe(true);
    expect(clock.pending()).toBe(0);
  });

  it.each([
    ['has loaded', (link: HTMLLinkElement) => link.dispatchEvent(new Event('load'))],
    ['failed to load', (link: HTMLLinkElement) => link.dispatchEvent(new Event('error'))],
    ['neither loaded nor failed within its limit', () => clock.advance(PAGE_STYLE_LIMIT_MS)],
  ])('is turned on for every medium, once, when it %s', (_, settle) => {
    const link = linkPageStyle();
    const style = watchPageStyle(document, clock);
    const told: boolean[] = [];
    style.subscribe(() => told.push(style.applied()));
    clock.advance(PAGE_STYLE_LIMIT_MS - 1);
    expect([style.applied(), link.media]).toEqual([false, 'print']);
    settle(link);
    expect([style.applied(), link.media, told]).toEqual([true, 'all', [true]]);
    // A later event or the limit tell no one again.
    link.dispatchEvent(new Event('load'));
    clock.advance(PAGE_STYLE_LIMIT_MS);
    expect(told).toEqual([true]);
  });
});
