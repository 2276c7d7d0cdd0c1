import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useKnowledgeReads } from './use-knowledge-reads';

// Each task's read waits for the test to answer or fail it.
const api = vi.hoisted(() => ({ pending: new Map<string, { answer: (value: unknown) => void; fail: (error: Error) => void }>() }));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: (path: string) => new Promise((answer, fail) => api.pending.set(path, { answer, fail })),
}));

const entry = (task: string) => ({ id: `read-${task}`, reference: { id: `e-${task}`, nodeID: 'n1', brainID: null }, kind: 'memory', name: 'Guide', revision: 'rev-1', file: 'guide.md' });
const answer = (task: string) => act(async () => api.pending.get(`/tasks/${task}/context/knowledge`)!.answer({ entries: [entry(task)], nextOffset: null }));
const fail = (task: string) => act(async () => api.pending.get(`/tasks/${task}/context/knowledge`)!.fail(new Error('down')));

function readsOf(ids: string[]) {
  const hook = renderHook(({ ids, revision }) => useKnowledgeReads(ids, revision), { initialProps: { ids, revision: '1' } });
  const shown = () => hook.result.current.entries.map((each) => each.id);
  return { hook, shown };
}

describe("the knowledge reads of a conversation's tasks", () => {
  it('keeps the cards shown while a task that joined the conversation is read, and after that read failed', async () => {
    const { hook, shown } = readsOf(['task-a']);
    await answer('task-a');
    expect(shown()).toEqual(['read-task-a']);

    hook.rerender({ ids: ['task-a', 'task-b'], revision: '2' });
    expect(hook.result.current.loading).toBe(true);
    expect(shown()).toEqual(['read-task-a']);
    await fail('task-b');
    expect(hook.result.current).toMatchObject({ error: true, loading: false });
    expect(shown()).toEqual(['read-task-a']);

    act(() => hook.result.current.refresh());
    await answer('task-a');
    await answer('task-b');
    expect(hook.result.current).toMatchObject({ error: false, loading: false });
    expect(shown()).toEqual(['read-task-a', 'read-task-b']);
  });

  it('keeps the reads across a failed refresh of the same tasks', async () => {
    const { hook, shown } = readsOf(['task-a']);
    await answer('task-a');
    hook.rerender({ ids: ['task-a'], revision: '2' });
    expect(shown()).toEqual(['read-task-a']);
    await fail('task-a');
    expect(hook.result.current).toMatchObject({ error: true, loading: false });
    expect(shown()).toEqual(['read-task-a']);
  });

  it("never shows one conversation's reads for another's tasks, while they are read or after their read failed", async () => {
    const { hook, shown } = readsOf(['task-a', 'task-b']);
    await answer('task-a');
    await answer('task-b');
    hook.rerender({ ids: ['task-c'], revision: '1' });
    expect(hook.result.current.loading).toBe(true);
    expect(shown()).toEqual([]);
    await fail('task-c');
    expect(hook.result.current.error).toBe(true);
    expect(shown()).toEqual([]);
  });
});
