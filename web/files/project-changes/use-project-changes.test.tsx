import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useProjectDiff } from './use-project-changes';

const reads = vi.hoisted(() => ({ answers: [] as ((value: unknown) => void)[] }));
vi.mock('./project-requests', () => ({
  readChanges: () => new Promise(() => undefined),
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
