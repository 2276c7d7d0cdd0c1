import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { fakeApi } from '../records/test-support/test-fixtures';
import type { NodeQueueSnapshot } from './node-queue';
import { useNodeQueue } from './use-node-queue';

const queueOf = (version: number, id: string): NodeQueueSnapshot => ({
  version,
  paused: false,
  entries: [{ id, version: 1, state: 'waiting', position: 1, source: { kind: 'local', taskID: id }, updatedAt: '' }],
});

describe('useNodeQueue', () => {
  it('forgets the previous device\'s queue when the local node changes, and takes the new one even at a lower version', async () => {
    const answers: { current: NodeQueueSnapshot | Promise<never> } = { current: queueOf(9, 'old-entry') };
    const { api } = fakeApi({ '/node-queue': () => answers.current });
    const perform = async (action: () => Promise<unknown>) => {
      await action();
      return true;
    };
    const { result, rerender } = renderHook(({ node }) => useNodeQueue({ owner: true, localNodeID: node, api, perform }), {
      initialProps: { node: 'node-a' },
    });
    await act(async () => undefined);
    expect(result.current.nodeQueue?.entries[0]?.id).toBe('old-entry');

    answers.current = new Promise<never>(() => undefined);
    rerender({ node: 'node-b' });
    await act(async () => undefined);
    expect(result.current.nodeQueue).toBeNull();

    answers.current = queueOf(2, 'new-entry');
    await act(async () => result.current.pollNodeQueue());
    expect(result.current.nodeQueue?.entries[0]?.id).toBe('new-entry');
  });
});
