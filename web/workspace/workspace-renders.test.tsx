import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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
});
