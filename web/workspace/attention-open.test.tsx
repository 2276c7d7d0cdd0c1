// A conversation opened from the attention page must be there to see in the history: the search
// and filters cleared and its folder group unfolded, whatever the user had left in the list; the
// mark that brings its row into view belongs to that opening alone.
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

describe('the narrow drawer after a conversation opened from the attention page', () => {
  // The row marked to be brought into view is flashed (an animation) when the drawer opens. The
  // test's document animates nothing of itself, so every animation asked for is recorded here.
  const flashed: string[] = [];
  const opener = () => screen.getByRole('button', { name: '打开会话栏' });
  const newConversation = () => fireEvent.keyDown(document, { key: 'N', ctrlKey: true, shiftKey: true });

  beforeEach(() => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query === '(max-width: 740px)', addEventListener() {}, removeEventListener() {} }));
    flashed.length = 0;
    Element.prototype.animate = function (this: Element) {
      const key = this.closest<HTMLElement>('[data-conversation-key]')?.dataset.conversationKey;
      if (key) flashed.push(key);
      return { cancel() {}, finished: Promise.resolve() } as unknown as Animation;
    };
  });
  afterEach(() => {
    delete (Element.prototype as Partial<Element>).animate;
  });

  it.each<[string, () => void, string[]]>([
    ['opened next', () => undefined, [`workflow:${weekly.id}`]],
    [
      'chosen again from the drawer after a new conversation',
      () => {
        newConversation();
        fireEvent.click(opener());
        fireEvent.click(row('Weekly report')!);
      },
      [],
    ],
  ])('brings the row into view only for the opening that marked it: %s', (_name, meanwhile, expected) => {
    const seen = draw();
    act(() => seen.openAttention!());
    act(() => seen.page!.open(`workflow:${weekly.id}`));
    meanwhile();
    flashed.length = 0;
    fireEvent.click(opener());
    expect(opener().getAttribute('aria-expanded')).toBe('true');
    expect(flashed).toEqual(expected);
  });
});
