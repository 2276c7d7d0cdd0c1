// A conversation opened from the attention page must be there to see in the history: the search
// and filters cleared and its folder group unfolded, whatever the user had left in the list.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { uuid } from '../records/test-support/records';
import type { AttentionPageProps } from './mounts/mount-props';
import { type WorkspaceMounts, WorkspaceMountsProvider } from './mounts/mounts';
import { workflow, workspaceBootstrap } from './records/test-support/test-fixtures';
import { stubWorkspaceBrowser } from './records/test-support/workspace-stubs';
import { Workspace } from './Workspace';

const weekly = workflow({ id: uuid(720), title: 'Weekly report', creatorID: 'u1', state: 'completed' });
const notes = workflow({ id: uuid(721), title: 'Release notes', creatorID: 'u1', state: 'completed' });

function draw() {
  const seen: { page?: AttentionPageProps; openAttention?: () => void } = {};
  const mounts: WorkspaceMounts = {
    AttentionPage: (props) => {
      seen.page = props;
      return null;
    },
    NodeActivityPanel: (props) => {
      seen.openAttention = props.openAttention;
      return null;
    },
    useAttention: () => ({ snapshot: { items: [] } }) as never,
  };
  render(
    <WorkspaceMountsProvider value={mounts}>
      <Workspace data={workspaceBootstrap(true, [weekly, notes])} refresh={async () => undefined} connected connectionError="" />
    </WorkspaceMountsProvider>,
  );
  return seen;
}

const searchBox = () => document.querySelector<HTMLInputElement>('#conversation-history-sidebar input[type="search"]')!;
const groupToggle = () => document.querySelector<HTMLButtonElement>('.history-directory-toggle')!;
// The selected row's name begins with "当前 · ".
const row = (title: string) => screen.queryByRole('button', { name: new RegExp(`^(当前 · )?${title} · `) });

beforeEach(() => {
  localStorage.clear();
  stubWorkspaceBrowser();
});
afterEach(() => vi.unstubAllGlobals());

describe('a conversation opened from the attention page', () => {
  it.each([
    ['a search that hides it', () => fireEvent.change(searchBox(), { target: { value: 'Release' } })],
    ['its folded group', () => fireEvent.click(groupToggle())],
  ])('is shown in the history despite %s', (_name, hide) => {
    const seen = draw();
    hide();
    expect(row('Weekly report')).toBeNull();
    act(() => seen.openAttention!());
    act(() => seen.page!.open(`workflow:${weekly.id}`));
    expect(searchBox().value).toBe('');
    expect(groupToggle().getAttribute('aria-expanded')).toBe('true');
    expect(row('Weekly report')?.getAttribute('aria-current')).toBe('page');
  });
});
