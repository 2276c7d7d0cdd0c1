import { describe, expect, it, vi } from 'vitest';

import { computeSidebarLayout, parseSidebarWidths, resizeSidebarWidths } from './sidebar-layout';
import { createWidthSaver } from './width-saver';

describe('computeSidebarLayout', () => {
  it.each([
    // viewport, rail, stored → history, network, minimum centre
    ['741 px with the rail, defaults', 741, true, { history: null, network: null }, [200, 205, 280]],
    ['741 px with the rail, both at their maximum, shrink in proportion', 741, true, { history: 480, network: 480 }, [228, 233, 280]],
    ['narrower than 741 px counts as 741', 500, true, { history: null, network: null }, [200, 205, 280]],
    ['900 px without the rail', 900, false, { history: null, network: null }, [226, 0, 280]],
    ['1000 px with the rail', 1000, true, { history: null, network: null }, [218, 244, 300]],
    ['1181 px, wide defaults', 1181, true, { history: null, network: null }, [280, 280, 340]],
    ['stored widths below the limits are raised to them', 1400, true, { history: 120, network: 100 }, [200, 205, 340]],
    ['without the rail only the history gives way', 741, false, { history: 480, network: 480 }, [461, 0, 280]],
  ] as const)('%s', (_name, viewport, rail, stored, [history, network, centre]) => {
    const layout = computeSidebarLayout(viewport, rail, stored);
    expect([layout.history, layout.network, layout.minimumCenter]).toEqual([history, network, centre]);
    expect(layout.history + layout.network).toBeLessThanOrEqual(Math.max(741, viewport) - centre);
  });

  it('gives each side the space the other leaves as its maximum', () => {
    const layout = computeSidebarLayout(1000, true, { history: 300, network: 250 });
    expect([layout.historyMax, layout.networkMax]).toEqual([450, 400]);
  });
});

describe('resizeSidebarWidths', () => {
  it('stores both widths, clamps the side to its limit and the layout maximum, and keeps a hidden rail as it was', () => {
    const withRail = computeSidebarLayout(1000, true, { history: null, network: null });
    expect(resizeSidebarWidths(withRail, { history: null, network: null }, 'history', 9_999)).toEqual({ history: 456, network: 244 });
    expect(resizeSidebarWidths(withRail, { history: null, network: null }, 'network', 10.6)).toEqual({ history: 218, network: 205 });
    const withoutRail = computeSidebarLayout(1000, false, { history: null, network: 300 });
    expect(resizeSidebarWidths(withoutRail, { history: null, network: 300 }, 'history', 250.4)).toEqual({ history: 250, network: 300 });
  });
});

describe('parseSidebarWidths', () => {
  it.each([
    [{ history: 300, network: null }, { history: 300, network: null }],
    [{}, { history: null, network: null }],
    [{ history: 100, network: null }, null],
    [{ history: '300', network: null }, null],
    [null, null],
  ])('%j', (reply, parsed) => expect(parseSidebarWidths(reply)).toEqual(parsed));
});

describe('createWidthSaver', () => {
  const deferred = () => {
    let settle!: { resolve: () => void; reject: () => void };
    const promise = new Promise<void>((resolve, reject) => {
      settle = { resolve, reject: () => reject(new Error('down')) };
    });
    return { promise, ...settle };
  };

  it('sends one save at a time in order, and a slow earlier failure never sets the failure line', async () => {
    const calls: { widths: unknown; reply: ReturnType<typeof deferred> }[] = [];
    const report = vi.fn();
    const saver = createWidthSaver((widths) => {
      const reply = deferred();
      calls.push({ widths, reply });
      return reply.promise;
    }, report);
    const first = saver.save({ history: 300, network: null });
    const second = saver.save({ history: 320, network: null });
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    // The second save waits for the first to settle.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls.map((call) => call.widths)).toEqual([{ history: 300, network: null }]);
    calls[0]!.reply.reject();
    await first;
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    calls[1]!.reply.resolve();
    await second;
    expect(report.mock.calls).toEqual([[false]]);
  });

  it('reports the latest failure, a later success clears it, and nothing is reported after disposal', async () => {
    const outcomes = [false, true, false];
    const report = vi.fn();
    const saver = createWidthSaver(async () => {
      if (!outcomes.shift()) throw new Error('down');
    }, report);
    await saver.save({ history: 300, network: null });
    await saver.save({ history: 300, network: null });
    saver.dispose();
    await saver.save({ history: 300, network: null });
    expect(report.mock.calls).toEqual([[true], [false]]);
  });
});
