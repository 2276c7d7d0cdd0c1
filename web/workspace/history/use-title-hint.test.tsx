import { act, fireEvent, render, screen } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { MENU_OPEN_EVENT } from '../../shell/widgets';
import { HINT_HIDE_DELAY_MS, useTitleHint } from './use-title-hint';

/** A row whose title is `overflow` pixels wider than its box. */
function Row({ overflow }: { overflow: number }) {
  const { titleRef, triggerProps, hint } = useTitleHint('A very long conversation title');
  useLayoutEffect(() => {
    const title = titleRef.current!;
    Object.defineProperty(title, 'clientWidth', { configurable: true, value: 100 });
    Object.defineProperty(title, 'scrollWidth', { configurable: true, value: 100 + overflow });
  }, [titleRef, overflow]);
  return (
    <>
      <button type="button" {...triggerProps}>
        <span ref={titleRef}>A very long conversation title</span>
      </button>
      {hint}
    </>
  );
}

const trigger = () => screen.getByRole('button');
const hint = () => screen.queryByRole('tooltip');
const enter = (pointerType = 'mouse') => fireEvent.pointerEnter(trigger(), { pointerType });

describe('the history title hint', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a cut-off title, mouse', 40, 'mouse', true],
    ['a cut-off title, touch', 40, 'touch', false],
    ['a title that fits', 0, 'mouse', false],
    ['a title one pixel over', 1, 'mouse', false],
  ])('%s: shown %s', (_case, overflow, pointerType, shown) => {
    render(<Row overflow={overflow} />);
    enter(pointerType);
    expect(hint() !== null).toBe(shown);
    expect(trigger().getAttribute('aria-describedby')).toBe(hint()?.id ?? null);
  });

  it('hides a moment after the pointer leaves, unless it moves onto the hint', () => {
    render(<Row overflow={40} />);
    enter();
    fireEvent.pointerLeave(trigger());
    act(() => vi.advanceTimersByTime(HINT_HIDE_DELAY_MS - 1));
    fireEvent.pointerEnter(hint()!);
    act(() => vi.advanceTimersByTime(HINT_HIDE_DELAY_MS));
    expect(hint()).not.toBeNull();
    fireEvent.pointerLeave(hint()!);
    act(() => vi.advanceTimersByTime(HINT_HIDE_DELAY_MS));
    expect(hint()).toBeNull();
    expect(trigger().hasAttribute('aria-describedby')).toBe(false);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
    ['a scroll', () => fireEvent.scroll(window)],
    ['a menu opening', () => document.dispatchEvent(new Event(MENU_OPEN_EVENT))],
    ['a pointer press', () => fireEvent.pointerDown(trigger())],
    ['a window resize', () => fireEvent(window, new Event('resize'))],
  ])('hides at once on %s', (_case, happen) => {
    render(<Row overflow={40} />);
    enter();
    act(happen);
    expect(hint()).toBeNull();
  });
});
