import { act, render, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useProjectChanges, useProjectDiff } from './use-project-changes';

// Each read waits for the test to answer it.
const reads = vi.hoisted(() => ({ answers: [] as ((value: unknown) => void)[], changes: new Map<string, (value: unknown) => void>() }));
vi.mock('./project-requests', () => ({
  readChanges: (projectID: string) => new Promise((answer) => reads.changes.set(projectID, answer)),
  readDiff: () => new Promise((answer) => reads.answers.push(answer)),
}));

describe("the selected file's diff", () => {
  it('is loading in the very render that selects a file, so no screen shows neither the diff nor its loading line', async () => {
    const loading: boolean[] = [];
    function Probe({ path }: { path: string | null }) {
      loading.push(useProjectDiff('p1', path, 'working', true, 0, 1_000).loading);
      return null;
    }
    const view = render(<Probe path={null} />);
    const before = loading.length;
    view.rerender(<Probe path="src/a.ts" />);
    expect(loading[before]).toBe(true);
    await act(async () => reads.answers[0]!({ state: 'ready', kind: 'patch', text: '+a' }));
    expect(loading.at(-1)).toBe(false);
  });
});

describe("a project's changes", () => {
  it('are never shown for another project while its own are read', async () => {
    const hook = renderHook(({ projectID, reload }) => useProjectChanges(projectID, reload, 1_000), { initialProps: { projectID: 'p1', reload: 0 } });
    await act(async () => reads.changes.get('p1')!({ state: 'ready', files: [{ path: 'a.txt' }] }));
    expect(hook.result.current.changes?.files).toHaveLength(1);
    // A reload of the same project keeps the list on screen meanwhile.
    hook.rerender({ projectID: 'p1', reload: 1 });
    expect(hook.result.current).toMatchObject({ loading: true, changes: { state: 'ready' } });
    hook.rerender({ projectID: 'p2', reload: 1 });
    expect(hook.result.current).toMatchObject({ loading: true, changes: null });
  });
});
