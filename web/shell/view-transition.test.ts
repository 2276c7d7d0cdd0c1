import { afterEach, describe, expect, it, vi } from 'vitest';

import { playEntrance, runViewTransition } from './view-transition';

const root = document.documentElement;
type Doc = { startViewTransition?: unknown };

function reducedMotion(reduce: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: reduce && query.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
}

describe('runViewTransition', () => {
  afterEach(() => {
    delete (document as unknown as Doc).startViewTransition;
    vi.unstubAllGlobals();
    root.removeAttribute('data-view-transition');
  });

  it('runs the change at once and names nothing without view transitions or with reduced motion', () => {
    reducedMotion(false);
    const update = vi.fn();
    runViewTransition(update, 'rail');
    expect(update).toHaveBeenCalledTimes(1);
    expect(root.hasAttribute('data-view-transition')).toBe(false);

    reducedMotion(true);
    const start = vi.fn();
    (document as unknown as Doc).startViewTransition = start;
    runViewTransition(update, 'rail');
    expect(start).not.toHaveBeenCalled();
    expect(update).toHaveBeenCalledTimes(2);
    expect(root.hasAttribute('data-view-transition')).toBe(false);
  });

  it('names the transition on the root while it runs', async () => {
    reducedMotion(false);
    let finish!: () => void;
    (document as unknown as Doc).startViewTransition = (callback: () => void) => {
      callback();
      return { finished: new Promise<void>((resolve) => (finish = resolve)) };
    };
    const update = vi.fn();
    runViewTransition(update, 'attention-open');
    expect(update).toHaveBeenCalledTimes(1);
    expect(root.getAttribute('data-view-transition')).toBe('attention-open');
    finish();
    await Promise.resolve();
    await Promise.resolve();
    expect(root.hasAttribute('data-view-transition')).toBe(false);
  });
});

describe('playEntrance', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    root.removeAttribute('data-view-transition');
  });

  it('animates unless motion is reduced or a view transition runs', () => {
    const element = document.createElement('div');
    const animate = vi.fn(() => ({ cancel() {} }) as unknown as Animation);
    element.animate = animate;
    reducedMotion(false);
    playEntrance(element, [], { id: 'settings-view-switch', duration: 170 });
    expect(animate).toHaveBeenCalledWith([], expect.objectContaining({ id: 'settings-view-switch', duration: 170 }));
    root.setAttribute('data-view-transition', 'rail');
    expect(playEntrance(element, [], { id: 'x', duration: 1 })).toBeNull();
    root.removeAttribute('data-view-transition');
    reducedMotion(true);
    expect(playEntrance(element, [], { id: 'x', duration: 1 })).toBeNull();
    expect(animate).toHaveBeenCalledTimes(1);
  });
});
