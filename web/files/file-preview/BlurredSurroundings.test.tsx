import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { BlurredSurroundings } from './BlurredSurroundings';
import { surroundingsHole } from './surroundings-hole';

describe('surroundingsHole', () => {
  it.each([
    ['a centred dialog with rounded corners', { left: 90, top: 40, width: 1100, height: 800 }, 12, { top: 52, left: 102, right: 1178, bottom: 828 }],
    ['a dialog filling a small window, square corners', { left: 0, top: 0, width: 600, height: 500 }, 0, { top: 0, left: 0, right: 600, bottom: 500 }],
    ['a radius larger than half the dialog', { left: 10, top: 10, width: 20, height: 40 }, 30, { top: 20, left: 20, right: 20, bottom: 40 }],
    ['a negative radius', { left: 10, top: 10, width: 20, height: 40 }, -4, { top: 10, left: 10, right: 30, bottom: 50 }],
  ])('leaves out %s shrunk by its corner radius', (_case, box, radius, hole) => {
    expect(surroundingsHole(box, radius)).toEqual(hole);
  });
});

describe('BlurredSurroundings', () => {
  it('puts its bands outside the dialog, in the page under the backdrop, and takes them away with it', () => {
    const view = render(
      <dialog open>
        <BlurredSurroundings />
      </dialog>,
    );
    const bands = document.body.querySelector('.file-preview-surroundings');
    expect(bands?.children).toHaveLength(4);
    expect(bands?.closest('dialog')).toBeNull();
    expect(bands?.getAttribute('aria-hidden')).toBe('true');
    view.unmount();
    expect(document.body.querySelector('.file-preview-surroundings')).toBeNull();
  });
});
