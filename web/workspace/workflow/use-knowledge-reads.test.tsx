import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useKnowledgeReads } from './use-knowledge-reads';

// Each task's read waits for the test to answer or fail it.
const api = vi.hoisted(() => ({ pending: new Map<string, { answer: (value: unknown) => void; fail: (error: Error) => void }>() }));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: (path: string) => new Promise((answer, fail) => api.pending.set(path, { answer, fail })),
}));

const entry = { id: 'r1', reference: { id: 'e1', nodeID: 'n1', brainID: null }, kind: 'memory', name: 'Guide', revision: 'rev-1', file: 'guide.md' };
const answer = (task: string) => act(async () => api.pending.get(`/tasks/${task}/context/knowledge`)!.answer({ entries: [entry], nextOffset: null }));
const fail = (task: string) => act(async () => api.pending.get(`/tasks/${task}/context/knowledge`)!.fail(new Error('down')));

describe("the knowledge reads of a conversation's tasks", () => {
  it("keeps the reads across a failed refresh of the same tasks, and never shows them for other tasks", async () => {
    const hook = renderHook(({ ids, revision }) => useKnowledgeReads(ids, revision), { initialProps: { ids: ['task-a'], revision: '1' } });
    await answer('task-a');
    expect(hook.result.current.entries).toHaveLength(1);

    hook.rerender({ ids: ['task-a'], revision: '2' });
    expect(hook.result.current.entries).toHaveLength(1);
    await fail('task-a');
    expect(hook.result.current).toMatchObject({ error: true, loading: false });
    expect(hook.result.current.entries).toHaveLength(1);

    hook.rerender({ ids: ['task-b'], revision: '2' });
    expect(hook.result.current).toMatchObject({ entries: [], loading: true });
    await fail('task-b');
    expect(hook.result.current).toMatchObject({ entries: [], error: true });
  });
});
