import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { GitChangesSection } from './GitChangesSection';

const answers = new Map<string, (body: unknown) => unknown>();
const requested: { path: string; body: unknown }[] = [];

vi.mock('../../shell/api', async (original) => ({
  ...(await original<typeof import('../../shell/api')>()),
  apiRequest: async (path: string, body: unknown) => {
    requested.push({ path, body });
    const answer = answers.get(path.split('?')[0]!);
    if (!answer) throw new Error(`unexpected ${path}`);
    return answer(body);
  },
}));

const project = { id: 'p/1', name: 'web', directory: '/home/mei/web' };
const patch = Array.from({ length: 20 }, (_, index) => `@@ -${index + 1} +${index + 1} @@\n-old ${index}\n+new ${index}`).join('\n');

async function mount(props: Partial<Parameters<typeof GitChangesSection>[0]> = {}) {
  const onQuoteDiff = vi.fn();
  await act(async () => {
    render(
      <GitChangesSection
        project={project}
        canWrite
        disabled={false}
        onOpenFullChanges={vi.fn()}
        onQuoteDiff={onQuoteDiff}
        onAttachFileReference={vi.fn()}
        {...props}
      />,
    );
  });
  return { onQuoteDiff };
}

describe('the inspector section of Git changes', () => {
  beforeEach(() => {
    answers.clear();
    requested.length = 0;
    answers.set('/projects/p%2F1/changes', () => ({
      state: 'ready',
      branch: 'main',
      files: [
        { path: 'src/renamed.ts', index: 'R', worktree: 'M' },
        { path: 'src/only-working.ts', index: ' ', worktree: 'M' },
      ],
    }));
    answers.set('/projects/p%2F1/changes/diff', () => ({ state: 'ready', kind: 'patch', text: patch }));
  });

  it('shows a file with both kinds of change in both filters with its badge, and 16 of 20 hunks', async () => {
    await mount();
    const list = screen.getByRole('list', { name: '改动文件' });
    expect(within(list).getByTitle('src/renamed.ts · 暂存+未暂存')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: '引用片段' })).toHaveLength(16);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^已暂存 1$/ })));
    expect(requested.at(-1)).toEqual({ path: '/projects/p%2F1/changes/diff', body: { path: 'src/renamed.ts', area: 'staged' } });
    expect(within(list).getAllByRole('button')).toHaveLength(1);
  });

  it('quotes one hunk, or the whole diff, as a fenced diff for the composer', async () => {
    const { onQuoteDiff } = await mount();
    fireEvent.click(screen.getAllByRole('button', { name: '引用片段' })[1]!);
    expect(onQuoteDiff).toHaveBeenLastCalledWith('src/renamed.ts · 未暂存 · @@ -2 +2 @@\n```diff\n@@ -2 +2 @@\n-old 1\n+new 1\n```');
    fireEvent.click(screen.getByRole('button', { name: '引用到输入框' }));
    expect(onQuoteDiff.mock.lastCall?.[0]).toMatch(/^src\/renamed\.ts · 未暂存\n```diff\n@@ -1 \+1 @@/);
  });

  it('offers no quoting while the composer cannot take text', async () => {
    await mount({ canWrite: false });
    expect(screen.getAllByRole('button', { name: '引用片段' }).every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
    expect((screen.getByRole('button', { name: '引用到输入框' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('marks the diff busy while it is read, so a wait for the section to settle covers it', async () => {
    let answer!: (value: unknown) => void;
    answers.set('/projects/p%2F1/changes/diff', () => new Promise((done) => (answer = done)));
    await mount();
    expect(screen.getByText('正在读取差异…').getAttribute('aria-busy')).toBe('true');
    await act(async () => answer({ state: 'ready', kind: 'patch', text: patch }));
    expect(screen.queryByText('正在读取差异…')).toBeNull();
    expect(document.querySelector('[aria-busy="true"]')).toBeNull();
  });

  it('forgets the previous project\'s files when the project changes, before the new list arrives', async () => {
    const onAttachFileReference = vi.fn();
    const props = { canWrite: true, disabled: false, onOpenFullChanges: vi.fn(), onQuoteDiff: vi.fn(), onAttachFileReference };
    let view!: ReturnType<typeof render>;
    await act(async () => {
      view = render(<GitChangesSection project={project} {...props} />);
    });
    expect(screen.getByRole('list', { name: '改动文件' })).toBeTruthy();
    answers.set('/projects/p2/changes', () => new Promise(() => undefined));
    answers.set('/projects/p2/changes/diff', () => ({ state: 'ready', kind: 'patch', text: patch }));
    requested.length = 0;
    const other = { id: 'p2', name: 'api', directory: '/home/mei/api' };
    await act(async () => {
      view.rerender(<GitChangesSection project={other} {...props} />);
    });
    expect(screen.queryByRole('list', { name: '改动文件' })).toBeNull();
    expect(screen.getByText('正在读取项目改动…').getAttribute('aria-busy')).toBe('true');
    expect(requested.map((each) => each.path)).toEqual(['/projects/p2/changes']);
    const attach = screen.queryByRole('button', { name: '引用文件' });
    if (attach) fireEvent.click(attach);
    expect(onAttachFileReference).not.toHaveBeenCalled();
  });
});
