import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ClockContext } from '../../shell/clock';
import { manualClock } from '../../shell/test-support/manual-clock';
import { BREATH_CYCLE_MS, BREATH_STEPS, ConnectionDot, breathOpacity } from './ConnectionDot';

const STEP_MS = BREATH_CYCLE_MS / BREATH_STEPS;

function dotOf(online: boolean, reducedMotion = false) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: reducedMotion && query.includes('reduce'),
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
  const clock = manualClock();
  const view = render(
    <ClockContext.Provider value={clock}>
      <ConnectionDot online={online} />
    </ClockContext.Provider>,
  );
  const dot = view.container.querySelector<HTMLElement>('.connection-dot')!;
  const opacities = (steps: number) =>
    Array.from({ length: steps }, () => {
      act(() => clock.advance(STEP_MS));
      return dot.style.opacity;
    });
  return { view, clock, dot, opacities };
}

describe('ConnectionDot', () => {
  afterEach(() => {
    document.documentElement.removeAttribute('data-dialog-open');
    vi.unstubAllGlobals();
  });

  it('breathes down to .45 at half the cycle and back, never quite to full opacity, while online, in seven steps', () => {
    expect(Array.from({ length: BREATH_STEPS }, (_, step) => breathOpacity(step))).toEqual([0.99, 0.843, 0.686, 0.529, 0.529, 0.686, 0.843]);
    const { opacities } = dotOf(true);
    expect(opacities(BREATH_STEPS)).toEqual(['0.843', '0.686', '0.529', '0.529', '0.686', '0.843', '0.99']);
  });

  it.each([
    ['offline', false, false],
    ['with reduced motion preferred', true, true],
  ])('stays still %s and keeps no timer', (_, online, reducedMotion) => {
    const { clock, opacities } = dotOf(online, reducedMotion);
    expect(clock.pending()).toBe(0);
    expect(opacities(3)).toEqual(['', '', '']);
  });

  it('holds still behind an open dialog and stops with the connection', () => {
    const { view, clock, dot, opacities } = dotOf(true);
    expect(opacities(2)).toEqual(['0.843', '0.686']);
    document.documentElement.setAttribute('data-dialog-open', '');
    expect(opacities(3)).toEqual(['0.686', '0.686', '0.686']);
    document.documentElement.removeAttribute('data-dialog-open');
    expect(opacities(1)).toEqual(['0.529']);

    view.rerender(
      <ClockContext.Provider value={clock}>
        <ConnectionDot online={false} />
      </ClockContext.Provider>,
    );
    expect(dot.style.opacity).toBe('');
    expect(clock.pending()).toBe(0);
  });
});
