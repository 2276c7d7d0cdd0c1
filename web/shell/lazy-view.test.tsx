import { fireEvent, render, screen } from '@testing-library/react';
import { startTransition, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { lazyView, lazyViewPrefetch, prefetchLazyViews, whenIdleAfterPaint } from './lazy-view';
import { outsideAct } from './test-support/outside-act';
import { ErrorBoundary } from './widgets';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const Greeting = ({ name }: { name: string }) => <p>hello {name}</p>;

function NameField({ label }: { label: string }) {
  const [value, setValue] = useState('');
  return <input aria-label={label} value={value} onChange={(event) => setValue(event.target.value)} />;
}

describe('lazyView', () => {
  // Outside act, as in the page: a suspended view waits on the browser's own scheduling.
  outsideAct();

  it('holds the area with its stand-in until the module is here, loading it once', async () => {
    const module = deferred<typeof Greeting>();
    const load = vi.fn(() => module.promise);
    const View = lazyView(load);
    const { container } = render(
      <>
        <View name="a" />
        <View name="b" />
      </>,
    );
    expect(container.querySelectorAll('.lazy-view-pending')).toHaveLength(2);
    module.resolve(Greeting);
    await vi.waitFor(() => expect(screen.getByText('hello a')).toBeTruthy());
    expect(screen.getByText('hello b')).toBeTruthy();
    expect(container.querySelector('.lazy-view-pending')).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('draws a prefetched view in its first render, without a frame of its stand-in', async () => {
    const load = vi.fn(async () => Greeting);
    const View = lazyView(load, ({ name }) => <p>waiting for {name}</p>);
    await prefetchLazyViews();
    render(<View name="c" />);
    expect(screen.getByText('hello c')).toBeTruthy();
    expect(screen.queryByText('waiting for c')).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('shows the stand-in the view chose, and tries a failed load again on the next use', async () => {
    const first = deferred<typeof Greeting>();
    const load = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValue(Greeting);
    const View = lazyView<{ name: string }>(load, 'none');
    first.reject(new Error('offline'));
    await prefetchLazyViews();
    const { container } = render(<View name="d" />);
    expect(container.textContent).toBe('');
    await vi.waitFor(() => expect(screen.getByText('hello d')).toBeTruthy());
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('loads again when a view whose load failed while drawn is drawn again', async () => {
    let online = false;
    const load = vi.fn(async () => {
      if (!online) throw new Error('offline');
      return Greeting;
    });
    const View = lazyView<{ name: string }>(load);
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <ErrorBoundary>
        <View name="e" />
      </ErrorBoundary>,
    );
    const retry = await screen.findByRole('button', { name: '重新加载此区域' });
    online = true;
    fireEvent.click(retry);
    await vi.waitFor(() => expect(screen.getByText('hello e')).toBeTruthy());
    quiet.mockRestore();
  });

  it('keeps what was entered in a view drawn while loading when its parent renders again', async () => {
    // A transition's render that waits on the module resumes with the module's component in
    // place of the loading one, without rendering its parent again.
    const View = lazyView(async () => NameField, 'none');
    const host = document.body.appendChild(document.createElement('div'));
    const root = createRoot(host);
    startTransition(() => root.render(<View label="first" />));
    const field = await vi.waitFor(() => screen.getByLabelText('first'));
    fireEvent.change(field, { target: { value: 'Desk' } });
    root.render(<View label="second" />);
    await vi.waitFor(() => expect(screen.getByLabelText('second')).toHaveProperty('value', 'Desk'));
    root.unmount();
    host.remove();
  });
});

describe('whenIdleAfterPaint', () => {
  afterEach(() => vi.useRealTimers());

  it('marks the frame drawn, then does the work a moment at a time until it is done; cancelling stops it', () => {
    vi.useFakeTimers();
    const order: string[] = [];
    let left = 3;
    whenIdleAfterPaint(
      () => order.push('painted'),
      () => {
        order.push(`piece ${left}`);
        left -= 1;
        return left > 0;
      },
    );
    expect(order).toEqual([]);
    vi.runAllTimers();
    expect(order).toEqual(['painted', 'piece 3', 'piece 2', 'piece 1']);

    const cancelled: string[] = [];
    const cancel = whenIdleAfterPaint(() => cancelled.push('painted'), () => cancelled.push('work') > 0);
    cancel();
    vi.runAllTimers();
    expect(cancelled).toEqual([]);
  });

  it('prefetches the views a few a moment, only while the moment has time, at least one each', async () => {
    const loads = Array.from({ length: 5 }, () => vi.fn(async () => Greeting));
    for (const load of loads) lazyView(load);
    const work = lazyViewPrefetch();
    const started = () => loads.filter((load) => load.mock.calls.length > 0).length;
    // The views made by earlier tests come first: a moment without time starts one at a time.
    while (started() === 0) expect(work(() => 0)).toBe(true);
    expect(started()).toBe(1);
    let time = 3;
    expect(work(() => (time -= 1))).toBe(true);
    expect(started()).toBe(3);
    expect(work(() => 50)).toBe(false);
    expect(started()).toBe(5);
    await prefetchLazyViews();
    expect(loads.every((load) => load.mock.calls.length === 1)).toBe(true);
  });

  it('prefetches the lazy views a prefetched module holds, in idle moments and all at once', async () => {
    const nested = () => {
      const inner = vi.fn(async () => Greeting);
      lazyView(vi.fn(async () => (lazyView(inner), Greeting)));
      return inner;
    };
    const inIdle = nested();
    const work = lazyViewPrefetch();
    while (work(() => 50));
    await vi.waitFor(() => expect(inIdle).toHaveBeenCalledTimes(1));

    const atOnce = nested();
    await prefetchLazyViews();
    expect(atOnce).toHaveBeenCalledTimes(1);
  });
});
