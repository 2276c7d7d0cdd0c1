import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { WORKFLOW_ID, task, workflow } from '../records/test-support/test-fixtures';
import type { ConversationItem } from '../records/conversation-items';
import { RequestIDs, executionsToInspect } from './context-requests';
import { ContextPanel } from './ContextPanel';
import { WorkspaceMountsProvider } from '../mounts/mounts';

const GOAL = { id: `goal:${WORKFLOW_ID}`, content: '整理本周的周报并列出风险。', revision: 'abcdef0123456789' };
const item: ConversationItem = {
  key: `workflow:${WORKFLOW_ID}`,
  title: '周报',
  description: GOAL.content,
  createdAt: '',
  updatedAt: '',
  sourceNodeID: null,
  incoming: false,
  attempts: [],
  workflow: workflow({ creatorID: 'u1' }),
};

describe('ContextPanel', () => {
  let posts: { path: string; body: Record<string, unknown> }[];
  let postReply: (path: string) => Response | 'network-down';

  beforeEach(() => {
    posts = [];
    postReply = () => new Response('{}', { status: 200 });
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      if (init?.method === 'POST') {
        posts.push({ path, body: JSON.parse(String(init.body)) });
        const reply = postReply(path);
        if (reply === 'network-down') throw new TypeError('Failed to fetch');
        return reply;
      }
      if (path === `/workflows/${WORKFLOW_ID}/context`) return Response.json({ version: 4, goal: GOAL, notes: [] });
      return Response.json(path.endsWith('/reads') || path.endsWith('/memory') ? [] : {});
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  const open = async () => {
    await act(async () => {
      render(<ContextPanel item={item} tasks={[]} owner nodeName={(id) => id} close={() => undefined} />);
    });
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '添加确认条目' })).toHaveProperty('disabled', false));
  };
  const addNote = async (text: string) => {
    fireEvent.click(screen.getByRole('button', { name: '添加确认条目' }));
    const editor = screen.getByRole('form', { name: '确认会话条目' });
    fireEvent.change(within(editor).getByRole('textbox', { name: '条目内容' }), { target: { value: text } });
    await act(async () => fireEvent.click(within(editor).getByRole('button', { name: '确认并保存' })));
  };

  it('says it is busy while the context loads, and no longer once it has', async () => {
    render(<ContextPanel item={item} tasks={[]} owner nodeName={(id) => id} close={() => undefined} />);
    expect(screen.getByText('正在加载…').getAttribute('aria-busy')).toBe('true');
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '添加确认条目' })).toHaveProperty('disabled', false));
    expect(screen.queryByText('正在加载…')).toBeNull();
  });

  it('a note retried after a failed write repeats its request id; a new text gets a new one', async () => {
    await open();
    postReply = () => 'network-down';
    await addNote('只列风险');
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).not.toBe(''));
    const editor = screen.getByRole('form', { name: '确认会话条目' });
    await act(async () => fireEvent.click(within(editor).getByRole('button', { name: '确认并保存' })));
    await vi.waitFor(() => expect(posts).toHaveLength(2));
    expect(posts[0]!.body).toMatchObject({ expectedVersion: 4, kind: 'constraint', text: '只列风险', source: { id: GOAL.id, revision: GOAL.revision, quote: GOAL.content } });
    expect(posts[1]!.body.requestID).toBe(posts[0]!.body.requestID);
    fireEvent.change(within(editor).getByRole('textbox', { name: '条目内容' }), { target: { value: '列出风险与对策' } });
    await act(async () => fireEvent.click(within(editor).getByRole('button', { name: '确认并保存' })));
    await vi.waitFor(() => expect(posts).toHaveLength(3));
    expect(posts[2]!.body.requestID).not.toBe(posts[0]!.body.requestID);
  });

  it("a write against a stale version shows the service's text and keeps what was loaded", async () => {
    await open();
    postReply = () => Response.json({ error: 'context_state_version_conflict' }, { status: 409 });
    await addNote('只列风险');
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('上下文已变化，请刷新并核对后重试。'));
    expect(screen.getByText('当前目标')).toBeTruthy();
  });

  it('a conversation that is not a workflow shows only its local executions', async () => {
    const local = task({ title: '本机任务' });
    render(
      <ContextPanel
        item={{ ...item, key: `local:${local.id}`, workflow: undefined, localTask: local }}
        tasks={[local]}
        owner
        nodeName={(id) => id}
        close={() => undefined}
      />,
    );
    await vi.waitFor(() => expect(screen.getByText('此会话没有协作上下文档案；可查看本机执行记录。')).toBeTruthy());
    const gets = vi.mocked(fetch).mock.calls.map(([url]) => String(url));
    expect(gets.filter((url) => url.includes('/workflows/'))).toEqual([]);
    expect(gets).toEqual(expect.arrayContaining([`/api/tasks/${local.id}/context`, `/api/tasks/${local.id}/context/knowledge`]));
  });
});

describe('executionsToInspect and RequestIDs', () => {
  it('takes every local attempt of all rounds once, at most 20', () => {
    const attempts = Array.from({ length: 25 }, (_, index) => ({ kind: 'local', executionID: `e${index % 22}` }));
    const subject = { ...item, workflow: workflow({ steps: [{ title: 's', attempts } as never] }) };
    const ids = executionsToInspect(subject).map((execution) => execution.id);
    expect(ids).toHaveLength(20);
    expect(new Set(ids).size).toBe(20);
  });

  it('gives the same id for the same path and body in any key order, a new one otherwise', () => {
    let counter = 0;
    const ids = new RequestIDs(() => `id-${++counter}`);
    expect(ids.for('/a', { x: 1, y: [1, { z: 2 }] })).toBe('id-1');
    expect(ids.for('/a', { y: [1, { z: 2 }], x: 1 })).toBe('id-1');
    expect(ids.for('/a', { x: 2, y: [1, { z: 2 }] })).toBe('id-2');
    expect(ids.for('/b', { x: 1, y: [1, { z: 2 }] })).toBe('id-3');
  });
});

describe('saving a confirmed note as a project memory', () => {
  const PROJECT_ID = 'p-1';
  const longText = `只列风险，${'并给出对策。'.repeat(20)}`;
  const note = { id: 'note-1', kind: 'decision', authority: 'user', text: longText, source: { id: GOAL.id, revision: GOAL.revision, quote: '整理' } };
  const memories = [
    { id: 'm-1', name: '周报约定', revision: 'rev-1', status: 'active' },
    { id: 'm-2', name: '旧约定', revision: 'rev-2', status: 'withdrawn' },
  ];
  const rules = {
    isKnowledgeCategoryPath: (text: string) => !text.includes(':'),
    defaultKnowledgeCategory: (kind: string, projectName?: string | null, noteKind?: string | null) => `${kind}/${projectName}/${noteKind}`,
  };
  let posts: { path: string; body: Record<string, unknown> }[];

  beforeEach(() => {
    posts = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      if (init?.method === 'POST') {
        posts.push({ path, body: JSON.parse(String(init.body)) });
        return Response.json({});
      }
      if (path === `/workflows/${WORKFLOW_ID}/context`) return Response.json({ version: 4, goal: GOAL, notes: [note] });
      if (path.endsWith('/memory')) return Response.json(memories);
      return Response.json(path.endsWith('/reads') ? [] : {});
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  const open = async (projectID: string | null, withRules = true) => {
    const withProject = { ...item, workflow: workflow({ creatorID: 'u1', projectID }) };
    await act(async () => {
      render(
        <WorkspaceMountsProvider value={withRules ? { knowledgeCategories: rules } : {}}>
          <ContextPanel item={withProject} tasks={[]} owner projects={[{ id: PROJECT_ID, name: 'Weekly' }]} nodeName={(id) => id} close={() => undefined} />
        </WorkspaceMountsProvider>,
      );
    });
    await vi.waitFor(() => expect(screen.getByRole('button', { name: '添加确认条目' })).toHaveProperty('disabled', false));
  };

  it('proposes name, summary and category, refuses a bad path and posts the trimmed fields with the chosen memory', async () => {
    await open(PROJECT_ID);
    fireEvent.click(screen.getByRole('button', { name: '存为项目 Wiki' }));
    const editor = screen.getByRole('form', { name: '存为项目 Wiki' });
    const name = within(editor).getByRole('textbox', { name: '名称' }) as HTMLInputElement;
    const category = within(editor).getByRole('textbox', { name: /分类路径/ }) as HTMLInputElement;
    expect(name.value).toBe(longText.slice(0, 80));
    expect((within(editor).getByRole('textbox', { name: /用途摘要/ }) as HTMLTextAreaElement).value).toBe(longText.slice(0, 240));
    expect(category.value).toBe('memory/Weekly/decision');
    const save = within(editor).getByRole('button', { name: '保存' });

    fireEvent.change(category, { target: { value: 'a:b' } });
    expect(within(editor).getByRole('alert').textContent).toBe('分类路径需使用“/”分层，不能包含特殊字符或保留设备名。');
    expect(save).toHaveProperty('disabled', true);

    fireEvent.change(category, { target: { value: '  项目/周报  ' } });
    fireEvent.change(name, { target: { value: '  风险清单  ' } });
    const target = within(editor).getByRole('combobox', { name: '保存方式' });
    expect(within(target).getAllByRole('option').map((option) => option.textContent)).toEqual(['新增项目记忆', '周报约定']);
    fireEvent.change(target, { target: { value: 'm-1' } });
    await act(async () => fireEvent.click(save));
    await vi.waitFor(() => expect(posts).toHaveLength(1));
    expect(posts[0]!.path).toBe(`/workflows/${WORKFLOW_ID}/context/memory`);
    expect(posts[0]!.body).toMatchObject({ expectedVersion: 4, noteID: 'note-1', name: '风险清单', category: '项目/周报', id: 'm-1', expectedRevision: 'rev-1' });
    await vi.waitFor(() => expect(screen.queryByRole('form', { name: '存为项目 Wiki' })).toBeNull());
  });

  it.each([
    ['without a workflow project the button is disabled and the hint shows', null, true, true],
    ['without the knowledge rules the button is left out', PROJECT_ID, false, false],
  ])('%s', async (_name, projectID, withRules, shown) => {
    await open(projectID, withRules);
    const button = screen.queryByRole('button', { name: '存为项目 Wiki' });
    expect(button !== null).toBe(shown);
    if (button) expect(button).toHaveProperty('disabled', true);
    expect(screen.queryByText('此会话没有关联项目，不能保存为项目记忆。') !== null).toBe(projectID === null);
  });
});
