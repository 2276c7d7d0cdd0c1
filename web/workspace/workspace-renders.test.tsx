import { act, fireEvent, render, screen } from '@testing-library/react';
import { useSyncExternalStore } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { NodeActivityPanelProps, NodeActivityState } from './mounts/mount-props';
import { WorkspaceMountsProvider } from './mounts/mounts';
import { workspaceBootstrap } from './records/test-support/test-fixtures';
import { Workspace } from './Workspace';

// Counts the renders of the workspace's chrome (everything it draws) and of the composer.
const renders = vi.hoisted(() => ({ chrome: 0, composer: 0 }));
vi.mock('./chrome/WorkspaceChrome', async (load) => {
  const actual = await load<typeof import('./chrome/WorkspaceChrome')>();
  return {
    WorkspaceChrome: (props: Parameters<typeof actual.WorkspaceChrome>[0]) => {
      renders.chrome += 1;
      return actual.WorkspaceChrome(props);
    },
  };
});
vi.mock('./composer/Composer', async (load) => {
  const actual = await load<typeof import('./composer/Composer')>();
  return {
    ...actual,
    Composer: (props: Parameters<typeof actual.Composer>[0]) => {
      renders.composer += 1;
      return actual.Composer(props);
    },
  };
});

describe('what a keystroke re-renders', () => {
  beforeEach(() => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{}', { status: 200 })));
    localStorage.clear();
  });
  afterEach(() => vi.unstubAllGlobals());

  it('re-renders the composer and nothing else of the workspace', () => {
    render(<Workspace data={workspaceBootstrap(false)} refresh={async () => undefined} connected connectionError="" />);
    const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
    // The first character gives the draft content, which the history list marks.
    act(() => void fireEvent.change(box, { target: { value: 'a' } }));
    renders.chrome = 0;
    renders.composer = 0;
    for (const value of ['ab', 'abc', 'abcd']) act(() => void fireEvent.change(box, { target: { value } }));
    expect(box.value).toBe('abcd');
    expect(renders.composer).toBe(3);
    expect(renders.chrome).toBe(0);
  });

  it('a new activity report draws the activity panel again and not the rest of the workspace', () => {
    // The activity hook as the page's poll drives it: a new report, or the second's tick, is a new state.
    let activity: NodeActivityState = { snapshot: null, now: 1, visible: true, loading: false };
    const listeners = new Set<() => void>();
    const useNodeActivity = () =>
      useSyncExternalStore(
        (listener) => {
          listeners.add(listener);
          return () => listeners.delete(listener);
        },
        () => activity,
      );
    const panelRenders: number[] = [];
    const NodeActivityPanel = (props: NodeActivityPanelProps) => {
      panelRenders.push(props.activity?.now ?? -1);
      return <nav aria-label="activity" />;
    };
    render(
      <WorkspaceMountsProvider value={{ useNodeActivity, NodeActivityPanel }}>
        <Workspace data={workspaceBootstrap(true)} refresh={async () => undefined} connected connectionError="" />
      </WorkspaceMountsProvider>,
    );
    renders.chrome = 0;
    renders.composer = 0;
    for (const now of [2, 3]) {
      act(() => {
        activity = { ...activity, now };
        for (const listener of listeners) listener();
      });
    }
    expect(panelRenders.slice(-2)).toEqual([2, 3]);
    expect(renders.chrome).toBe(0);
    expect(renders.composer).toBe(0);
  });
});

