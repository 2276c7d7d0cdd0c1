import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { i18n } from '../messages';
import { ErrorBoundary, withErrorBoundary } from './ErrorBoundary';

// A child that fails to draw while `faulty.on` holds.
const faulty = { on: true };
function Fragile({ label }: { label: string }) {
  if (faulty.on) throw new Error('render fault');
  return <p>{label}</p>;
}

beforeEach(() => {
  faulty.on = true;
  // React reports every caught render fault on the console; the tests expect them.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(async () => {
  vi.restoreAllMocks();
  await act(() => i18n.changeLanguage('zh-CN'));
});

describe('ErrorBoundary', () => {
  it('keeps a render fault inside its area and draws the area again on request', () => {
    render(
      <main>
        <p>neighbour</p>
        <ErrorBoundary>
          <Fragile label="drawn" />
        </ErrorBoundary>
      </main>,
    );
    expect(screen.getByText('neighbour')).toBeTruthy();
    const retry = screen.getByRole('button', { name: '重新加载此区域' });
    expect(screen.getByRole('alert').contains(retry)).toBe(true);

    faulty.on = false;
    fireEvent.click(retry);
    expect(screen.getByText('drawn')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('draws its fallback and tries the children again when the reset key changes', () => {
    const view = render(
      <ErrorBoundary resetKey="a" fallback={() => <p>plain text</p>}>
        <Fragile label="rich text" />
      </ErrorBoundary>,
    );
    expect(screen.getByText('plain text')).toBeTruthy();
    faulty.on = false;
    view.rerender(
      <ErrorBoundary resetKey="a" fallback={() => <p>plain text</p>}>
        <Fragile label="rich text" />
      </ErrorBoundary>,
    );
    expect(screen.getByText('plain text')).toBeTruthy();
    view.rerender(
      <ErrorBoundary resetKey="b" fallback={() => <p>plain text</p>}>
        <Fragile label="rich text" />
      </ErrorBoundary>,
    );
    expect(screen.getByText('rich text')).toBeTruthy();
  });

  it('follows the page language', async () => {
    render(
      <ErrorBoundary>
        <Fragile label="drawn" />
      </ErrorBoundary>,
    );
    await act(() => i18n.changeLanguage('en'));
    expect(screen.getByRole('button', { name: 'Reload this area' })).toBeTruthy();
  });

  it('wraps a component in a boundary of its own with the same props', () => {
    const Guarded = withErrorBoundary(Fragile);
    faulty.on = false;
    render(<Guarded label="through the wrapper" />);
    expect(screen.getByText('through the wrapper')).toBeTruthy();
  });
});
