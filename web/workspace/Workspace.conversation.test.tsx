// The workspace around one conversation: who its transcript says wrote a request, the ways out of
// its receipt and header, and what a selection ends (the composer's menus and settings).
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import { outsideAct } from '../shell/test-support/outside-act';
import { makeTask, remoteTask, uuid } from '../records/test-support/records';
import { type WorkspaceMounts, WorkspaceMountsProvider } from './mounts/mounts';
import { workflow, workspaceBootstrap } from './records/test-support/test-fixtures';
import { stubWorkspaceBrowser } from './records/test-support/workspace-stubs';
import { Workspace } from './Workspace';

const LOCAL = 'L'.repeat(32);
const PEER = 'P'.repeat(32);

function snapshot(overrides: Partial<Bootstrap> = {}): Bootstrap {
  const data = workspaceBootstrap(true);
  return { ...data, network: { ...data.network, local: { id: LOCAL, name: 'Desk', online: true, trusted: true } }, ...overrides } as Bootstrap;
}

const mounts: WorkspaceMounts = {
  ConnectionDiagnosticsPage: ({ initialNodeID }) => <p>diagnostics of {initialNodeID ?? 'this device'}</p>,
};

function draw(data: Bootstrap) {
  return render(
    <WorkspaceMountsProvider value={mounts}>
      <Workspace data={data} refresh={async () => undefined} connected connectionError="" />
    </WorkspaceMountsProvider>,
  );
}

const openRow = (title: string) => fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${title} · `) }));

beforeEach(() => {
  localStorage.clear();
  stubWorkspaceBrowser();
});
afterEach(() => vi.unstubAllGlobals());

describe('the transcript of a local task', () => {
  it.each([
    ['the user', 'u1', '你'],
    ['another member', 'u2', 'Bob'],
    ['a member this page does not know', 'u9', '其他成员'],
  ])('labels a request written by %s with who wrote it', (_case, creatorID, label) => {
    const task = makeTask({
      id: uuid(700),
      title: 'Tidy the notes',
      state: 'review',
      creatorID,
      messages: [{ id: 'm1', role: 'user', text: 'Please tidy the notes', requestID: '', inputFiles: [], truncated: false }],
    });
    draw(snapshot({ tasks: [task], users: [{ id: 'u2', name: 'Bob' }] } as Partial<Bootstrap>));
    openRow('Tidy the notes');
    expect(screen.getByRole('article', { name: label })).toBeTruthy();
  });
});

describe('the receipt of a task sent to another device', () => {
  it('opens the diagnostics of that device', () => {
    const sent = remoteTask({ id: uuid(701), title: 'Render the video', ownerNodeID: LOCAL, targetNodeID: PEER });
    draw(snapshot({ network: { ...snapshot().network, remoteTasks: [sent] } }));
    openRow('Render the video');
    const receipt = document.querySelector<HTMLElement>('.task-receipt')!;
    fireEvent.click(within(receipt).getByRole('button', { name: '连接诊断' }));
    expect(screen.getByText(`diagnostics of ${PEER}`)).toBeTruthy();
  });
});

describe('the header', () => {
  it('offers the export among the conversation actions', async () => {
    draw(snapshot({ workflows: [workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' })] }));
    openRow('Weekly report');
    fireEvent.click(screen.getByRole('button', { name: '更多会话操作' }));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: '导出会话' })));
    expect(screen.getByRole('dialog', { name: '导出会话' })).toBeTruthy();
  });
});

describe('a selection', () => {
  it('closes the conversation settings, which stay closed on the next new conversation', async () => {
    draw(snapshot({ workflows: [workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' })] }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '会话设置' })));
    expect(screen.getByRole('dialog', { name: '会话设置' })).toBeTruthy();
    openRow('Weekly report');
    fireEvent.click(screen.getAllByRole('button', { name: '新会话' })[0]!);
    expect(screen.queryByRole('dialog', { name: '会话设置' })).toBeNull();
  });

  it("closes the composer's menu before another conversation's draft is shown", () => {
    const weekly = workflow({ id: uuid(710), title: 'Weekly report', creatorID: 'u1', state: 'completed' });
    const notes = workflow({ id: uuid(711), title: 'Release notes', creatorID: 'u1', state: 'completed' });
    draw(snapshot({ workflows: [weekly, notes] }));
    const box = () => screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
    const type = (text: string) => {
      fireEvent.change(box(), { target: { value: text, selectionStart: text.length, selectionEnd: text.length } });
      box().setSelectionRange(text.length, text.length);
      fireEvent.select(box());
    };
    openRow('Release notes');
    type('keep this sentence intact please');
    openRow('Weekly report');
    type('hello world /re');
    expect(screen.getByRole('dialog', { name: '快捷指令' })).toBeTruthy();
    openRow('Release notes');
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
    expect(box().value).toBe('keep this sentence intact please');
  });
});

describe('finding', () => {
  const weekly = () => workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' });
  const findBox = () => screen.getByRole('searchbox', { name: '在当前会话中查找' });

  it('"查找" gives a find bar already open the focus again', () => {
    draw(snapshot({ workflows: [weekly()] }));
    openRow('Weekly report');
    fireEvent.click(screen.getByRole('button', { name: '查找' }));
    fireEvent.change(findBox(), { target: { value: 'week' } });
    screen.getByRole('textbox', { name: '会话消息' }).focus();
    fireEvent.click(screen.getByRole('button', { name: '查找' }));
    expect(document.activeElement).toBe(findBox());
    expect((findBox() as HTMLInputElement).selectionEnd! - (findBox() as HTMLInputElement).selectionStart!).toBe(4);
  });

  it("the palette's find closes the narrow drawer", () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query === '(max-width: 740px)', addEventListener() {}, removeEventListener() {} }));
    draw(snapshot({ workflows: [weekly()] }));
    const opener = screen.getByRole('button', { name: '打开会话栏' });
    fireEvent.click(opener);
    openRow('Weekly report');
    fireEvent.click(opener);
    expect(opener.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: '快速访问' }));
    fireEvent.click(within(screen.getByRole('listbox', { name: '快速访问结果' })).getByRole('option', { name: /在当前会话中查找/ }));
    expect(opener.getAttribute('aria-expanded')).toBe('false');
    expect(findBox()).toBeTruthy();
  });

  it('the conversation search takes the focus with its text selected', () => {
    draw(snapshot({ workflows: [weekly()] }));
    const search = document.querySelector<HTMLInputElement>('#conversation-history-sidebar input[type="search"]')!;
    fireEvent.change(search, { target: { value: 'report' } });
    screen.getByRole('textbox', { name: '会话消息' }).focus();
    fireEvent.keyDown(document, { key: 'F', ctrlKey: true, shiftKey: true });
    expect(document.activeElement).toBe(search);
    expect([search.selectionStart, search.selectionEnd]).toEqual([0, 'report'.length]);
  });
});

describe('a conversation opened from the history', () => {
  // Outside act, as in the page: what the press's own task draws, and what comes after it.
  outsideAct();

  it('is drawn after the task of the press, its search hit with it, never with the conversation left', async () => {
    const said = (id: string, text: string) => [{ id, role: 'assistant' as const, text, requestID: '', inputFiles: [], truncated: false }];
    const notes = makeTask({ id: uuid(740), title: 'Garden notes', state: 'review', creatorID: 'u1', messages: said('n1', 'The roses need water.') });
    const checklist = makeTask({ id: uuid(741), title: 'Release checklist', state: 'review', creatorID: 'u1', messages: said('c1', 'We freeze the branch on Friday.') });
    draw(snapshot({ tasks: [notes, checklist] }));
    const transcript = () => document.getElementById('conversation-transcript');
    screen.getByRole('button', { name: /^Garden notes · / }).click();
    await vi.waitFor(() => expect(transcript()?.textContent).toContain('The roses need water.'));

    const shown: { left: boolean; hit: boolean }[] = [];
    const watcher = new MutationObserver(() =>
      shown.push({ left: transcript()?.textContent?.includes('The roses') ?? false, hit: transcript()?.querySelector('.search-current') != null }),
    );
    watcher.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    fireEvent.change(document.querySelector('#conversation-history-sidebar input[type="search"]')!, { target: { value: 'freeze' } });
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '查看 Release checklist 中的匹配内容' })).toBeTruthy());
    screen.getByRole('button', { name: '查看 Release checklist 中的匹配内容' }).click();
    // The press's own task, its microtasks included, leaves the view as it was: opening draws a whole
    // conversation, longer than a frame, so React draws it in slices after it, the page answering
    // in between.
    for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
    expect(transcript()?.textContent).toContain('The roses need water.');
    await vi.waitFor(() => expect(transcript()?.querySelector('.search-current')?.textContent).toContain('freeze'));
    watcher.disconnect();
    expect(transcript()?.textContent).not.toContain('The roses');
    expect(shown.some(({ left, hit }) => left && hit)).toBe(false);
  });

  it('is shown at once for a key pressed before it is drawn, and the key acts on it', async () => {
    const said = [{ id: 'c1', role: 'assistant' as const, text: 'We freeze the branch on Friday.', requestID: '', inputFiles: [], truncated: false }];
    draw(snapshot({ tasks: [makeTask({ id: uuid(742), title: 'Release checklist', state: 'review', creatorID: 'u1', messages: said })] }));
    screen.getByRole('button', { name: /^Release checklist · / }).click();
    // In the press's own task, before React has drawn the opening: a quick hand's Ctrl+F.
    fireEvent.keyDown(document.activeElement!, { key: 'f', ctrlKey: true });
    expect(document.getElementById('conversation-transcript')?.textContent).toContain('We freeze the branch on Friday.');
    expect(document.querySelector('.conversation-row[aria-current="page"]')?.textContent).toContain('Release checklist');
    await vi.waitFor(() => expect(screen.getByRole('searchbox', { name: '在当前会话中查找' })).toBeTruthy());
  });
});

describe('a conversation opened at a history search hit', () => {
  const checklist = makeTask({
    id: uuid(730),
    title: 'Release checklist',
    state: 'review',
    creatorID: 'u1',
    messages: [{ id: 'a1', role: 'assistant', text: 'We freeze the branch on Friday.', requestID: '', inputFiles: [], truncated: false }],
  });
  const historySearch = () => document.querySelector<HTMLInputElement>('#conversation-history-sidebar input[type="search"]')!;
  const resultBar = () => screen.queryByRole('region', { name: '会话内搜索结果' });

  function openAtHit() {
    draw(snapshot({ tasks: [checklist] }));
    fireEvent.change(historySearch(), { target: { value: 'freeze' } });
    fireEvent.click(screen.getByRole('button', { name: '查看 Release checklist 中的匹配内容' }));
    expect(resultBar()).not.toBeNull();
  }

  it.each([
    ['another search', 'Friday', false],
    ['the same words with blanks around them', '  freeze ', true],
  ])('shows the hit while the search box holds its words: %s', (_case, typed, shown) => {
    openAtHit();
    fireEvent.change(historySearch(), { target: { value: typed } });
    expect(resultBar() !== null).toBe(shown);
    expect(document.querySelector('#conversation-transcript .search-current') !== null).toBe(shown);
  });

  // Other words or an emptied box end the hit: typing its words again is a new search, which
  // neither brings the bar back nor moves the transcript or the focus.
  it.each([
    ['other words', 'Friday'],
    ['an emptied box', ''],
  ])('stays ended after %s, when its words are typed again', (_case, typed) => {
    openAtHit();
    const transcript = document.getElementById('conversation-transcript')!;
    const scrolled = vi.fn();
    Object.defineProperty(transcript, 'scrollTop', { configurable: true, get: () => 0, set: scrolled });
    fireEvent.change(historySearch(), { target: { value: typed } });
    expect(resultBar()).toBeNull();
    historySearch().focus();
    fireEvent.change(historySearch(), { target: { value: 'freeze' } });
    expect(resultBar()).toBeNull();
    expect(document.querySelector('#conversation-transcript .search-current')).toBeNull();
    expect(scrolled).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(historySearch());
  });

  it('gives the transcript the focus when the result bar closes', () => {
    openAtHit();
    fireEvent.click(within(resultBar()!).getByRole('button', { name: '退出匹配定位' }));
    expect(resultBar()).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('region', { name: '会话消息' }));
  });
});
