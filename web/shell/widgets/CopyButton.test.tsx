import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ClockContext } from '../clock';
import { manualClock } from '../test-support/manual-clock';
import { CopyButton, type LaterText } from './CopyButton';

function stubClipboard(writeText?: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: writeText ? { writeText: vi.fn(writeText) } : undefined,
  });
  return navigator.clipboard as unknown as { writeText: ReturnType<typeof vi.fn> } | undefined;
}

const control = () => document.querySelector('.copy-control')!;
const click = () => act(async () => screen.getByRole('button').click());

afterEach(() => {
  vi.useRealTimers();
});

describe('CopyButton', () => {
  it.each<[string, string | LaterText]>([
    ['empty', ''],
    ['spaces', '   '],
    ['line breaks and tabs', '\n\t'],
    ['worked out later and known blank', { read: () => ' '.repeat(4_000), blank: true }],
  ])('is disabled for a blank text: %s', (_name, text) => {
    stubClipboard(async () => undefined);
    render(<CopyButton text={text} label="Copy reply" />);
    expect(screen.getByRole('button', { name: 'Copy reply' })).toHaveProperty('disabled', true);
  });

  it('works out a text given for later only when pressed, and copies it', async () => {
    const clipboard = stubClipboard(async () => undefined);
    const read = vi.fn(() => 'worked out');
    render(<CopyButton text={{ read, blank: false }} label="Copy code" />);
    expect(read).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Copy code' })).toHaveProperty('disabled', false);
    await click();
    expect(read).toHaveBeenCalledTimes(1);
    expect(clipboard?.writeText).toHaveBeenCalledWith('worked out');
  });

  it('copies, announces it, and returns to idle after two seconds on the page clock', async () => {
    const clock = manualClock();
    const clipboard = stubClipboard(async () => undefined);
    render(
      <ClockContext.Provider value={clock}>
        <CopyButton text="hello" label="Copy reply" />
      </ClockContext.Provider>,
    );
    await click();
    expect(clipboard?.writeText).toHaveBeenCalledWith('hello');
    expect(control().getAttribute('data-state')).toBe('copied');
    expect(screen.getByRole('status').textContent).toBe('已复制到剪贴板');
    act(() => clock.advance(1999));
    expect(control().getAttribute('data-state')).toBe('copied');
    act(() => clock.advance(1));
    expect(control().getAttribute('data-state')).toBe('idle');
    expect(clock.pending()).toBe(0);
  });

  it.each([
    ['a refused write', () => stubClipboard(() => Promise.reject(new Error('denied')))],
    ['no clipboard at all', () => stubClipboard(undefined)],
  ])('shows the failure for %s', async (_name, setUp) => {
    setUp();
    render(<CopyButton text="hello" label="Copy reply" />);
    await click();
    expect(control().getAttribute('data-state')).toBe('failed');
    expect(screen.getByRole('status').className).toBe('copy-feedback');
    expect(screen.getByRole('status').textContent).toBe('复制失败，请选中文字后按 Ctrl+C。');
    expect(screen.getByRole('button').getAttribute('title')).toBe('重试复制');
  });

  it('stays idle when a copy finishes after its text changed', async () => {
    let finish!: () => void;
    stubClipboard(() => new Promise<void>((resolve) => (finish = resolve)));
    const { rerender } = render(<CopyButton text="first" label="Copy" />);
    await click();
    expect(control().getAttribute('data-state')).toBe('copying');
    expect(screen.getByRole('button')).toHaveProperty('disabled', true);
    rerender(<CopyButton text="second" label="Copy" />);
    await act(async () => finish());
    expect(control().getAttribute('data-state')).toBe('idle');
  });

  it('shows no caption when it is icon only', () => {
    stubClipboard(async () => undefined);
    render(<CopyButton text="x" label="Copy path" iconOnly className="extra" />);
    expect(control().className).toBe('copy-control copy-icon-only extra');
    expect(screen.getByRole('button').textContent).toBe('');
  });

  it.each([
    ['past the left edge', -150, '158px 0'],
    ['past the right edge', 900, '-108px 0'],
    ['inside the window', 100, ''],
  ])('keeps the floating failure note of an icon-only control inside the window: %s', async (_name, left, shift) => {
    stubClipboard(() => Promise.reject(new Error('denied')));
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1000);
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const placed = this.classList.contains('copy-feedback') ? left : 0;
      return new DOMRect(placed, 0, 200, 20);
    });
    try {
      render(<CopyButton text="hello" label="Copy path" iconOnly />);
      await click();
      expect(screen.getByRole('status').className).toBe('copy-feedback');
      expect(screen.getByRole('status').style.translate).toBe(shift);
    } finally {
      vi.restoreAllMocks();
    }
  });
});
