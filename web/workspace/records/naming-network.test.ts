import { renderHook } from '@testing-library/react';

import type { Node } from '../../records/network';
import { network, nodeID } from '../../records/test-support/records';
import { useNamingNetwork } from './naming-network';
import { nodeNameOf } from './node-name';

const peer = (overrides: Partial<Node> = {}): Node =>
  ({
    id: nodeID('P'),
    name: 'Build box',
    online: true,
    channelReady: true,
    trusted: true,
    worker: { projects: [{ id: 'p1', name: 'Site' }], load: { sampledAt: '2026-01-01T12:00:00.000Z', availableSlots: 2, runningTasks: 0 } },
    ...overrides,
  }) as Node;

const first = network({ nearby: [peer()] });

describe('the network a naming view is drawn with', () => {
  // Each case: the next snapshot's network, and whether the view keeps the first one.
  it.each([
    ['a new load sample only', network({ nearby: [peer({ worker: { ...peer().worker!, load: { ...peer().worker!.load!, sampledAt: '2026-01-01T12:00:05.000Z' } } })] }), true],
    ['an equal copy', structuredClone(first), true],
    ['a renamed device', network({ nearby: [peer({ name: 'Render box' })] }), false],
    ['a new remark', network({ nearby: [peer({ remark: 'upstairs' })] }), false],
    ['a renamed project', network({ nearby: [peer({ worker: { ...peer().worker!, projects: [{ id: 'p1', name: 'Shop' }] } })] }), false],
    ['another device', network({ nearby: [peer(), peer({ id: nodeID('Q') })] }), false],
  ])('%s', (_name, next, kept) => {
    const hook = renderHook(({ shown }) => useNamingNetwork(shown), { initialProps: { shown: first } });
    hook.rerender({ shown: next });
    expect(hook.result.current).toBe(kept ? first : next);
  });

  it('names a renamed device by its new name', () => {
    const hook = renderHook(({ shown }) => nodeNameOf(useNamingNetwork(shown)), { initialProps: { shown: first } });
    expect(hook.result.current(nodeID('P'))).toBe('Build box');
    hook.rerender({ shown: network({ nearby: [peer({ name: 'Render box', remark: 'upstairs' })] }) });
    expect(hook.result.current(nodeID('P'))).toBe('Render box（upstairs）');
  });
});
