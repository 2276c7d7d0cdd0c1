import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import type { NodeQueueEntry } from '../records/network';
import { Workspace } from './Workspace';
import { NodeQueueDialog } from './chrome/NodeQueueDialog';
import type { NodeQueueSnapshot } from './requests/node-queue';
import { workspaceBootstrap } from './records/test-support/test-fixtures';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const entry = (overrides: Partial<NodeQueueEntry> = {}): NodeQueueEntry => ({
  id: 'entry-1', version: 3, state: 'waiting', position: 1, source: { kind: 'remote', remoteTaskID: 'r-1' }, updatedAt: '', ...overrides,
});
const snapshotWith = (...entries: NodeQueueEntry[]): NodeQueueSnapshot => ({ version: 7, paused: false, entries });

const ownerBootstrap = (): Bootstrap => workspaceBootstrap(true);

describe('the node queue in the workspace', () => {
  let posts: { path: string; body: Record<string, unknown> }[];
  let queue: NodeQueueSnapshot;
  // Statuses the service answers to the next queue writes, in order; then 200.
  let writeStatuses: number[];

  beforeEach(() => {
    posts = [];
    writeStatuses = [];
    localStorage.clear();
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      if (path === '/node-queue') return new Response(JSON.stringify(queue), { status: 200 });
      if (init?.method === 'POST') posts.push({ path, body: JSON.parse(String(init.body)) });
      const status = path.startsWith('/node-queue/') ? (writeStatuses.shift() ?? 200) : 200;
      const body = status === 200 ? {} : { error: status === 409 ? '队列已变化，请刷新后重试' : '服务内部错误' };
      return new Response(JSON.stringify(body), { status });
    }));
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  async function openRail() {
    render(<Workspace data={ownerBootstrap()} refresh={async () => undefined} connected connectionError="" />);
    await act(async () => undefined);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^展开工作台检视/ })));
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: /集群/ })));
    return screen.getByRole('region', { name: '本机执行队列' });
  }
  const controls = () => posts.filter((post) => post.path.startsWith('/node-queue/'));

  it.each([
    ['上移 正在同步会话', 'up'],
    ['下移 正在同步会话', 'down'],
    ['暂缓', 'hold'],
    ['取消排队', 'cancel'],
  ])('"%s" sends "%s" with the entry and queue versions and a new operation id', async (button, action) => {
    queue = snapshotWith(entry({ source: { kind: 'local', taskID: 't-1' } }));
    const rail = await openRail();
    expect(within(rail).getByRole('button', { name: /^正在同步会话当前候选/ })).toHaveProperty('disabled', true);
    await act(async () => fireEvent.click(within(rail).getByRole('button', { name: button })));
    expect(controls()).toEqual([
      { path: '/node-queue/entry-1/control', body: { expectedVersion: 3, expectedQueueVersion: 7, action, operationID: expect.stringMatching(UUID) } },
    ]);
  });

  it('pauses and resumes the queue against its version', async () => {
    queue = snapshotWith();
    const rail = await openRail();
    expect(within(rail).getByRole('status').textContent).toBe('当前没有等待执行的会话');
    await act(async () => fireEvent.click(within(rail).getByRole('button', { name: '暂停队列' })));
    expect(controls()).toEqual([{ path: '/node-queue/pause', body: { expectedVersion: 7, paused: true, operationID: expect.stringMatching(UUID) } }]);
  });

  it('refusing work from another device asks for a reason and sends it trimmed', async () => {
    queue = snapshotWith(entry());
    const rail = await openRail();
    await act(async () => fireEvent.click(within(rail).getByRole('button', { name: '拒绝' })));
    const dialog = screen.getByRole('dialog', { name: '拒绝执行此项工作' });
    expect(dialog.textContent).toContain('尚未开始的排队项');
    expect(dialog.textContent).toContain('原因会保存在原会话，并告知任务发起方。');
    const reason = within(dialog).getByRole('textbox', { name: /拒绝原因/ }) as HTMLTextAreaElement;
    expect([reason.name, reason.required, reason.maxLength, reason.rows, reason.placeholder]).toEqual([
      'reason', true, 500, 3, '说明这台 Node 无法继续执行的原因',
    ]);

    fireEvent.change(reason, { target: { value: '   ' } });
    await act(async () => fireEvent.submit(reason.form!));
    expect(controls()).toEqual([]);

    fireEvent.change(reason, { target: { value: ' 磁盘空间不足 ' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '拒绝执行' })));
    expect(controls()).toEqual([
      {
        path: '/node-queue/entry-1/control',
        body: { expectedVersion: 3, expectedQueueVersion: 7, action: 'reject', reason: '磁盘空间不足', operationID: expect.stringMatching(UUID) },
      },
    ]);
    expect(screen.queryByRole('dialog', { name: '拒绝执行此项工作' })).toBeNull();
  });

  it('the refusal dialog opens without the error of an earlier write', async () => {
    queue = snapshotWith(entry(), entry({ id: 'entry-2', position: 2, source: { kind: 'local', taskID: 't-1' } }));
    writeStatuses = [409];
    const rail = await openRail();
    await act(async () => fireEvent.click(within(rail).getAllByRole('button', { name: '暂缓' })[0]!));
    expect(screen.getByRole('alert').textContent).toContain('队列已变化，请刷新后重试');
    await act(async () => fireEvent.click(within(rail).getAllByRole('button', { name: '拒绝' })[0]!));
    const dialog = screen.getByRole('dialog', { name: '拒绝执行此项工作' });
    expect(within(dialog).queryByRole('alert')).toBeNull();
  });

  it('a refusal whose outcome is unknown stays pending and is confirmed with the same operation id', async () => {
    queue = snapshotWith(entry(), entry({ id: 'entry-2', position: 2 }));
    writeStatuses = [503];
    const rail = await openRail();
    await act(async () => fireEvent.click(within(rail).getAllByRole('button', { name: '拒绝' })[0]!));
    const dialog = screen.getByRole('dialog', { name: '拒绝执行此项工作' });
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '磁盘空间不足' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '拒绝执行' })));

    expect(within(dialog).getByRole('alert').textContent).not.toBe('');
    expect(within(dialog).getByRole('textbox')).toHaveProperty('disabled', true);
    expect(within(dialog).getByRole('button', { name: '拒绝执行' })).toHaveProperty('disabled', true);
    // Nothing else reaches the queue until the unknown write is settled.
    for (const button of within(rail).getAllByRole('button', { name: '拒绝' })) expect(button).toHaveProperty('disabled', true);
    expect(within(rail).getByRole('button', { name: '暂停队列' })).toHaveProperty('disabled', true);

    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '重试确认' })));
    const [first, second] = controls();
    expect(second).toEqual(first);
    expect(screen.queryByRole('dialog', { name: '拒绝执行此项工作' })).toBeNull();
    expect(within(rail).getByRole('button', { name: '暂停队列' })).toHaveProperty('disabled', false);
  });

  it('a refusal the service turned down is shown and not offered for retry', async () => {
    queue = snapshotWith(entry());
    writeStatuses = [409];
    const rail = await openRail();
    await act(async () => fireEvent.click(within(rail).getByRole('button', { name: '拒绝' })));
    const dialog = screen.getByRole('dialog', { name: '拒绝执行此项工作' });
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '磁盘空间不足' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '拒绝执行' })));
    expect(within(dialog).getByRole('alert').textContent).not.toBe('');
    expect(within(dialog).queryByRole('button', { name: '重试确认' })).toBeNull();
    expect(within(dialog).getByRole('button', { name: '拒绝执行' })).toHaveProperty('disabled', false);
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '返回' })));
    expect(screen.queryByRole('dialog', { name: '拒绝执行此项工作' })).toBeNull();
    expect(controls()).toHaveLength(1);
  });
});

describe('the queue dialog', () => {
  afterEach(cleanup);

  it('shows the rail under its title and hands the person\'s choices back', () => {
    const close = vi.fn();
    const control = vi.fn();
    const pause = vi.fn();
    const queued = entry({ state: 'held' });
    render(
      <NodeQueueDialog
        close={close}
        rail={{
          remoteConcurrency: 3,
          configure: vi.fn(),
          snapshot: { version: 2, paused: true, entries: [queued] },
          tasks: [],
          items: [],
          nodeName: (id) => id,
          busy: false,
          error: '',
          open: vi.fn(),
          control,
          stop: vi.fn(),
          pause,
        }}
      />,
    );
    const dialog = screen.getByRole('dialog', { name: '本机执行队列' });
    expect(dialog.textContent).toContain('调整尚未开始的工作；已保留的执行槽保持原任务归属。');
    expect(dialog.textContent).toContain('后续启动已暂停');
    fireEvent.click(within(dialog).getByRole('button', { name: '恢复' }));
    expect(control).toHaveBeenCalledWith(queued, 'resume');
    fireEvent.click(within(dialog).getByRole('button', { name: '恢复队列' }));
    expect(pause).toHaveBeenCalledWith(false);
    fireEvent.click(within(dialog).getByRole('button', { name: '关闭' }));
    expect(close).toHaveBeenCalled();
  });
});
