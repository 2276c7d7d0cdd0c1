import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ENTRIES_PER_PART, useGrowingWindow } from './use-growing-window';

function List({ items }: { items: readonly number[] }) {
  const { shown, end } = useGrowingWindow(items);
  return (
    <ul>
      {shown.map((item) => (
        <li key={item}>{item}</li>
      ))}
      {shown.length < items.length && <div ref={end} data-testid="end" />}
    </ul>
  );
}

const numbers = (count: number, from = 0) => Array.from({ length: count }, (_, index) => from + index);

describe('drawing a long list a part at a time', () => {
  let reach: () => void;
  let observed: Element[];
  beforeEach(() => {
    observed = [];
    reach = () => undefined;
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: (entries: { isIntersecting: boolean }[]) => void) {
          reach = () => callback([{ isIntersecting: true }]);
        }
        observe(element: Element) {
          observed.push(element);
        }
        disconnect() {}
      },
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  it('draws the next part each time the end comes into view, and starts again for a new list', () => {
    const total = ENTRIES_PER_PART * 2 + 5;
    const view = render(<List items={numbers(total)} />);
    const drawn = () => view.container.querySelectorAll('li').length;
    expect(drawn()).toBe(ENTRIES_PER_PART);
    expect(observed.at(-1)).toBe(view.getByTestId('end'));
    act(() => reach());
    expect(drawn()).toBe(ENTRIES_PER_PART * 2);
    act(() => reach());
    expect(drawn()).toBe(total);
    expect(view.queryByTestId('end')).toBeNull();

    view.rerender(<List items={numbers(total, 1000)} />);
    expect(drawn()).toBe(ENTRIES_PER_PART);
    expect(view.container.querySelector('li')?.textContent).toBe('1000');
  });

  it('draws a short list whole, and a long one whole where no observer exists', () => {
    const short = render(<List items={numbers(3)} />);
    expect(short.container.querySelectorAll('li')).toHaveLength(3);
    short.unmount();
    vi.stubGlobal('IntersectionObserver', undefined);
    const long = render(<List items={numbers(ENTRIES_PER_PART + 1)} />);
    expect(long.container.querySelectorAll('li')).toHaveLength(ENTRIES_PER_PART + 1);
  });
});
