import { describe, expect, it } from 'vitest';

import { createRefreshCoalescer, type RefreshMode } from './refresh-coalescer';

/** A loader whose loads finish only when the test says so. */
function controlledLoader() {
  const calls: RefreshMode[] = [];
  const finishers: { resolve: () => void; reject: (error: Error) => void }[] = [];
  let active = 0;
  let overlapped = false;
  const loader = (mode: RefreshMode) => {
    calls.push(mode);
    active += 1;
    if (active > 1) overlapped = true;
    return new Promise<void>((resolve, reject) => {
      finishers.push({
        resolve: () => {
          active -= 1;
          resolve();
        },
        reject: (error) => {
          active -= 1;
          reject(error);
        },
      });
    });
  };
  const settle = async () => {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  };
  return { loader, calls, finishers, settle, overlapped: () => overlapped };
}

describe('createRefreshCoalescer', () => {
  it('starts the loader from a fresh microtask, never inside the caller', async () => {
    const control = controlledLoader();
    const refresh = createRefreshCoalescer(control.loader);
    void refresh();
    expect(control.calls).toEqual([]);
    await control.settle();
    expect(control.calls).toEqual(['full']);
  });

  it('folds a network and then a full request made during a load into one further full load', async () => {
    const control = controlledLoader();
    const refresh = createRefreshCoalescer(control.loader);
    const resolved: string[] = [];
    const first = refresh('full').then(() => resolved.push('first'));
    await control.settle();
    const second = refresh('network').then(() => resolved.push('second'));
    const third = refresh('full').then(() => resolved.push('third'));

    control.finishers[0]!.resolve();
    await control.settle();
    expect(control.calls).toEqual(['full', 'full']);
    expect(resolved).toEqual([]);

    control.finishers[1]!.resolve();
    await Promise.all([first, second, third]);
    expect(control.calls).toEqual(['full', 'full']);
    expect(resolved).toHaveLength(3);
    expect(control.overlapped()).toBe(false);
  });

  it.each([
    [['network', 'network'], ['network']],
    [['network', 'full'], ['full']],
    [['full', 'network'], ['full']],
  ] as [RefreshMode[], RefreshMode[]][])('folds the requests %j of one turn into the load %j', async (requests, expected) => {
    const control = controlledLoader();
    const refresh = createRefreshCoalescer(control.loader);
    const runs = requests.map((mode) => refresh(mode));
    await control.settle();
    control.finishers[0]?.resolve();
    await Promise.all(runs);
    expect(control.calls).toEqual(expected);
  });

  it('rejects the run with the loader failure and keeps a request folded in meanwhile', async () => {
    const control = controlledLoader();
    const refresh = createRefreshCoalescer(control.loader);
    const run = refresh('network');
    await control.settle();
    const folded = refresh('full');
    expect(folded).toBe(run);

    control.finishers[0]!.reject(new Error('offline'));
    await expect(run).rejects.toThrow('offline');
    await control.settle();
    expect(control.calls).toEqual(['network']);

    const next = refresh('network');
    await control.settle();
    expect(control.calls).toEqual(['network', 'full']);
    control.finishers[1]!.resolve();
    await expect(next).resolves.toBeUndefined();
  });
});
