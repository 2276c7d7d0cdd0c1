import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Node } from '../records/network';
import { DRAFT_MIRROR_DELAY_MS } from './drafts/draft-save';
import { DRAFT_SAVE_COALESCE_MS } from './drafts/use-draft-store';
import { workflow, workspaceBootstrap } from './records/test-support/test-fixtures';
import { Workspace } from './Workspace';

const WORKFLOW_ID = '9b2d3c4e-1111-4a2b-8c3d-5e6f7a8b9c0d';

const bootstrap = workspaceBootstrap;
const heading = () => screen.getByRole('heading', { level: 1 });
const titleButton = () => heading().querySelector<HTMLButtonElement>('button.title-button')!;
/** The heading's title: the conversation's title button, or the plain text of the new conversation. */
const headingTitle = () => (heading().querySelector('.title-button') ?? heading()).textContent;

describe('Workspace', () => {
  let posts: { path: string; body: unknown }[];
  let releaseCreate: () => void;
  // A test's own answer for a path; undefined falls through to the plain answers.
  let answer: (path: string) => Response | undefined;

  beforeEach(() => {
    posts = [];
    answer = () => undefined;
    localStorage.clear();
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      if (init?.method === 'POST') posts.push({ path, body: JSON.parse(String(init.body)) });
      const own = answer(path);
      if (own) return own;
      if (path === '/workflows') await new Promise<void>((resolve) => { releaseCreate = resolve; });
      const reply = path === '/workflows' ? { id: WORKFLOW_ID } : path === '/node-queue' ? { version: 1, entries: [] } : {};
      return new Response(JSON.stringify(reply), { status: 200 });
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('sends one workflow for a double click and keeps the draft locally', async () => {
    const refresh = vi.fn(async () => undefined);
    render(<Workspace data={bootstrap(false)} refresh={refresh} connected connectionError="" />);
    const box = screen.getByRole('textbox', { name: '会话消息' });
    fireEvent.change(box, { target: { value: 'Write the report' } });
    await act(() => new Promise((resolve) => setTimeout(resolve, DRAFT_SAVE_COALESCE_MS)));
    const stored = localStorage.getItem('tarnwey:drafts:v1:local:u1');
    expect(JSON.parse(stored!).drafts.new.text).toBe('Write the report');
    const send = screen.getByRole('button', { name: '发送消息' });
    await act(async () => {
      fireEvent.click(send);
      fireEvent.click(send);
    });
    await act(async () => releaseCreate());
    expect(posts.filter((post) => post.path === '/workflows')).toHaveLength(1);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('keeps saving drafts under StrictMode: the page-hide send and the save failure work', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      answer = (path) => (path === '/ui/drafts' ? new Response(JSON.stringify({ error: 'down' }), { status: 503 }) : undefined);
      render(
        <StrictMode>
          <Workspace data={bootstrap(false)} refresh={async () => undefined} connected connectionError="" />
        </StrictMode>,
      );
      fireEvent.change(screen.getByRole('textbox', { name: '会话消息' }), { target: { value: 'Survive the remount' } });
      await act(() => vi.advanceTimersByTimeAsync(DRAFT_SAVE_COALESCE_MS + DRAFT_MIRROR_DELAY_MS));
      expect(screen.getByText('草稿暂时无法保存，请保留此窗口。')).toBeTruthy();
      const fetchMock = vi.mocked(fetch);
      fetchMock.mockClear();
      act(() => void window.dispatchEvent(new Event('pagehide')));
      const [url, init] = fetchMock.mock.calls.at(-1)!;
      expect(url).toBe('/api/ui/drafts');
      expect((init as RequestInit).keepalive).toBe(true);
      expect(JSON.parse(JSON.parse(String((init as RequestInit).body)).value).drafts.new.text).toBe('Survive the remount');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['still offered', true],
    ['no longer offered', false],
  ])("a follow-up keeps the workflow's model and reasoning level while the engine has it (%s)", async (_case, offered) => {
    const report = workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed', model: 'vendor/model-a', reasoningEffort: 'high' });
    const data = bootstrap(true, [report]);
    if (offered) data.engine.models.push({ id: 'vendor/model-a', name: 'Model A · Vendor', reasoningEfforts: ['high'] });
    render(<Workspace data={data} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
    fireEvent.change(screen.getByRole('textbox', { name: '会话消息' }), { target: { value: 'And the summary' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发送消息' })));
    const sent = posts.find((post) => post.path === `/workflows/${report.id}/messages`);
    if (offered) {
      expect(sent?.body).toMatchObject({ text: 'And the summary', model: 'vendor/model-a', reasoningEffort: 'high' });
      expect(screen.getByText('所选模型仅用于这条新消息，当前轮的执行不变。')).toBeTruthy();
    } else {
      // The stored model is gone: the send asks for another instead of going out.
      expect(sent).toBeUndefined();
      expect(screen.getByRole('dialog', { name: '请选择一个可用模型' })).toBeTruthy();
      expect(screen.getByText('当前模型不可用：vendor/model-a。请选择其他模型或重新连接账号。')).toBeTruthy();
    }
  });

  it("re-edits a workflow's request into the empty composer", () => {
    const report = workflow({ title: 'Weekly report', description: 'Write the weekly report', creatorID: 'u1', state: 'completed' });
    render(<Workspace data={bootstrap(true, [report])} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
    const request = screen.getByRole('article', { name: '你' });
    fireEvent.click(within(request).getByRole('button', { name: '重新编辑' }));
    expect(screen.getByRole('textbox', { name: '会话消息' })).toHaveProperty('value', 'Write the weekly report');
  });

  it('announces conversation state changes only: the transcript is no live region', () => {
    const view = render(<Workspace data={bootstrap(false)} refresh={async () => undefined} connected connectionError="" />);
    const transcript = view.container.querySelector('#conversation-transcript')!;
    expect(transcript.closest('[aria-live]')).toBeNull();
    expect(transcript.querySelector('[aria-live]:not([role="status"])')).toBeNull();
  });

  it('refuses an edit past 12,000 characters with the too-long text and keeps the draft', () => {
    render(<Workspace data={bootstrap(false)} refresh={async () => undefined} connected connectionError="" />);
    const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'kept' } });
    fireEvent.change(box, { target: { value: 'x'.repeat(12_001) } });
    expect(box.value).toBe('kept');
    expect(screen.getByText('加入后共 12001 字符，超过 12000 字符限制；原草稿已保留。')).toBeTruthy();
  });

  it('shows a failed write in the alert and keeps the draft', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ error: '请求失败' }), { status: 500 })));
    render(<Workspace data={bootstrap(false)} refresh={async () => undefined} connected connectionError="" />);
    const box = screen.getByRole('textbox', { name: '会话消息' });
    fireEvent.change(box, { target: { value: 'Keep me' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发送消息' })));
    // The draft's own save fails against the same service and may show its alert as well.
    expect(screen.getByText('请求失败').closest('[role="alert"]')).not.toBeNull();
    expect((box as HTMLTextAreaElement).value).toBe('Keep me');
  });

  it.each([
    ['an empty title', '   ', false],
    ['the same title', 'Weekly report', false],
    ['161 characters', 'x'.repeat(161), false],
    ['a control character', 'Weekly\u0007report', false],
    ['a new title, trimmed', '  Monthly report ', true],
  ])('renaming to %s sends a rename only when it is valid and new', async (_, typed, sent) => {
    const report = workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' });
    render(<Workspace data={bootstrap(true, [report])} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
    fireEvent.click(titleButton());
    const editor = screen.getByRole('textbox', { name: '会话名称' });
    fireEvent.change(editor, { target: { value: typed } });
    await act(async () => fireEvent.keyDown(editor, { key: 'Enter' }));
    const renames = posts.filter((post) => post.path === '/ui/conversation');
    expect(renames).toEqual(sent ? [{ path: '/ui/conversation', body: { key: `workflow:${report.id}`, title: 'Monthly report' } }] : []);
    expect(screen.queryByRole('textbox', { name: '会话名称' })).toBeNull();
  });

  it('falls back to a new conversation when the selected one disappears, but keeps one not yet listed', async () => {
    const report = workflow({ id: '1f0e2d3c-2222-4b3c-9d4e-5f6a7b8c9d0e', title: 'Weekly report', creatorID: 'u1', state: 'completed' });
    const refresh = vi.fn(async () => undefined);
    const view = render(<Workspace data={bootstrap(true, [report])} refresh={refresh} connected connectionError="" />);
    fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
    expect(headingTitle()).toBe('Weekly report');

    view.rerender(<Workspace data={bootstrap(true, [])} refresh={refresh} connected connectionError="" />);
    expect(headingTitle()).toBe('新会话');
    expect((screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement).disabled).toBe(false);

    // A conversation just created stays selected before the snapshot lists it, and cannot be written to yet.
    fireEvent.change(screen.getByRole('textbox', { name: '会话消息' }), { target: { value: 'Write the report' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发送消息' })));
    await act(async () => releaseCreate());
    expect((screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement).disabled).toBe(true);
    const created = workflow({ id: WORKFLOW_ID, title: 'Write the report', creatorID: 'u1', state: 'running' });
    view.rerender(<Workspace data={bootstrap(true, [created])} refresh={refresh} connected connectionError="" />);
    expect(headingTitle()).toBe('Write the report');
    expect((screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement).disabled).toBe(false);
  });
  describe('inline rename', () => {
    function startEditing() {
      const report = workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' });
      render(<Workspace data={bootstrap(true, [report])} refresh={async () => undefined} connected connectionError="" />);
      fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
      fireEvent.click(titleButton());
      const editor = screen.getByRole('textbox', { name: '会话名称' });
      fireEvent.change(editor, { target: { value: 'Monthly report' } });
      return { key: `workflow:${report.id}`, editor };
    }
    const renames = () => posts.filter((post) => post.path === '/ui/conversation');

    it.each(['{Enter}', ' '])('the title is a button: %s on it starts the editor', async (key) => {
      const report = workflow({ title: 'Weekly report', creatorID: 'u1', state: 'completed' });
      render(<Workspace data={bootstrap(true, [report])} refresh={async () => undefined} connected connectionError="" />);
      fireEvent.click(screen.getByRole('button', { name: /^Weekly report · / }));
      titleButton().focus();
      await userEvent.keyboard(key);
      expect(screen.getByRole('textbox', { name: '会话名称' })).toHaveProperty('value', 'Weekly report');
    });

    it('Escape cancels, even when the editor reports a blur as it is removed', async () => {
      const { editor } = startEditing();
      await act(async () => {
        fireEvent.keyDown(editor, { key: 'Escape' });
        fireEvent.blur(editor);
      });
      expect(renames()).toEqual([]);
      expect(screen.queryByRole('textbox', { name: '会话名称' })).toBeNull();
      expect(headingTitle()).toBe('Weekly report');
    });

    it('Enter saves the new title once, though a blur follows', async () => {
      const { key, editor } = startEditing();
      await act(async () => {
        fireEvent.keyDown(editor, { key: 'Enter' });
        fireEvent.blur(editor);
      });
      expect(renames()).toEqual([{ path: '/ui/conversation', body: { key, title: 'Monthly report' } }]);
    });

    it('leaving the editor without Enter saves too', async () => {
      const { key, editor } = startEditing();
      await act(async () => fireEvent.blur(editor));
      expect(renames()).toEqual([{ path: '/ui/conversation', body: { key, title: 'Monthly report' } }]);
      expect(screen.queryByRole('textbox', { name: '会话名称' })).toBeNull();
    });
  });

  const peer = (overrides: Partial<Node> = {}): Node => ({
    id: 'PeerNode00000000000000000000000B', name: 'Build server', online: true, channelReady: true, trusted: true, ...overrides,
  });

  it.each([
    ['no peer', undefined, false],
    ['a peer online without a ready channel', [peer({ channelReady: false })], false],
    ['an offline peer', [peer({ online: false })], false],
    ['a peer that is not trusted', [peer({ trusted: false })], false],
    ['a ready peer', [peer()], true],
  ])('for a member with nothing selected, the workbench follows %s', (_, paired, available) => {
    render(<Workspace data={bootstrap(false, [], paired)} refresh={async () => undefined} connected connectionError="" />);
    expect(screen.queryByRole('button', { name: '展开工作台检视' }) !== null).toBe(available);
    act(() => {
      fireEvent.keyDown(document, { key: 'j', ctrlKey: true });
    });
    expect(screen.queryByRole('complementary', { name: '工作台检视' }) !== null).toBe(available);
  });

  it('with the engine not ready a new conversation asks for a model first, and the owner may place it elsewhere', async () => {
    const data = bootstrap(true);
    data.engine.ready = false;
    render(<Workspace data={data} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.change(screen.getByRole('textbox', { name: '会话消息' }), { target: { value: 'Write the report' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发送消息' })));
    expect(posts.some((post) => post.path === '/workflows')).toBe(false);
    const guide = screen.getByRole('dialog', { name: '模型服务尚未就绪' });
    await act(async () => fireEvent.click(within(guide).getByRole('button', { name: '继续自动调度' })));
    await act(async () => releaseCreate());
    expect(posts.find((post) => post.path === '/workflows')?.body).toMatchObject({ description: 'Write the report', target: { mode: 'automatic' } });
  });

  it.each([
    ['the owner', true],
    ['a member', false],
  ])('%s sees the routing chip and the automatic placement only when owning the workspace', async (_, owner) => {
    const target = peer();
    localStorage.setItem(
      'tarnwey:drafts:v1:local:u1',
      JSON.stringify({
        version: 1,
        savedAt: Date.now(),
        drafts: {
          new: {
            text: 'ask @Build server to build',
            routing: { kind: 'workflow', target: { mode: 'preferred', nodeID: target.id }, name: target.name },
            requestID: '00000000-0000-4000-8000-000000000001',
            files: [],
          },
        },
      }),
    );
    render(<Workspace data={bootstrap(owner, [], [target])} refresh={async () => undefined} connected connectionError="" />);
    expect(screen.queryByTitle(`目标 Node：Build server（${target.id}）`) !== null).toBe(owner);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '会话设置' })));
    const settings = screen.getByRole('dialog', { name: '会话设置' });
    expect(within(settings).getByText('先分析与规划，优先使用 Build server；必要时自动转交。')).toBeTruthy();
    await act(async () => fireEvent.click(within(settings).getByRole('button', { name: '清除目标，自动选择 Node' })));
    const options = within(settings).getAllByRole('option').map((option) => option.textContent);
    expect(options.includes('自动分配到可用节点')).toBe(owner);
    expect(options).toContain('@@ 锁定本机执行');
    // Clearing the target takes its mention out of the text.
    expect((screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement).value).toBe('ask  to build');
  });
});
