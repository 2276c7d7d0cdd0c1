import { describe, expect, it } from 'vitest';

import { pageGeometry, typedPage } from './pdf-geometry';

const A4 = { width: 595, height: 842 };

describe('the drawn size of a PDF page', () => {
  it.each([
    ['a display of 3 draws at 2', A4, 1, 800, 3, { scale: 1, ratio: 2 }],
    ['an unknown ratio draws at 1', A4, 1, 800, undefined, { scale: 1, ratio: 1 }],
    ['fit takes the available width', A4, 'fit' as const, 1190, 1, { scale: 2, ratio: 1 }],
  ] as const)('%s', (_case, base, zoom, available, dpr, expected) => {
    const geometry = pageGeometry(base, zoom, available, dpr);
    expect(geometry.scale).toBeCloseTo(expected.scale);
    expect(geometry.ratio).toBeCloseTo(expected.ratio);
  });

  it('caps the longer side at 4096 CSS pixels and the canvas at 16 million pixels', () => {
    const poster = pageGeometry({ width: 3000, height: 3000 }, 2, 800, 2);
    expect(Math.max(poster.width, poster.height)).toBeCloseTo(4096);
    expect(poster.ratio).toBeLessThan(1);
    expect(poster.width * poster.ratio * poster.height * poster.ratio).toBeLessThanOrEqual(16_000_000 + 1);
  });

  it.each([
    ['0', null],
    ['1.5', null],
    ['31', null],
    ['abc', null],
    ['30', 30],
    [' 7 ', 7],
  ])('typing %j into the page field goes to %j of 30', (text, page) => expect(typedPage(text, 30)).toBe(page));
});
