import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { NodeQueueEntry } from '../../records/network';
import { makeTask } from '../../records/test-support/records';
import type { ConversationItem } from '../../workspace/records/conversation-items';
import { NodeQueueRail, type NodeQueueRailProps } from './NodeQueueRail';

const entry = (overrides: Partial<NodeQueueEntry> = {}): NodeQueueEntry => ({
  id: 'e1', version: 3, state: 'waiting', position: 2, blockReason: null, source: { kind: 'local', taskID: 't1' }, updatedAt: '2026-01-01T00:00:00Z',
  ...overrides,
});
const item = (overrides: Partial<ConversationItem> = {}): ConversationItem => ({
  key: 'local:t1', title: 'Write report', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [],
  localTask: makeTask({ id: 't1', state: 'queued' }), ...overrides,
});

function props(overrides: Partial<NodeQueueRailProps> = {}): NodeQueueRailProps {
  return {
    remoteConcurrency: 3, configure: vi.fn(), snapshot: { version: 5, paused: false, entries: [entry()] }, tasks: [], items: [item()],
    nodeName: (id) => `Node ${id}`, busy: false, error: '', open: vi.fn(), control: vi.fn(), stop: vi.fn(), pause: vi.fn(), ...overrides,
  };
}

describe('NodeQueueRail', () => {
  it('shows the position and local origin, and sends the controls', () => {
    const p = props();
    render(<NodeQueueRail {...p} />);
    expect(screen.getByText('本机发起 · 当前候选第 2 位')).toBeTruthy();
    const controls = screen.getByRole('group', { name: 'Write report 的队列操作' });
    fireEvent.click(within(controls).getByRole('button', { name: '上移 Write report' }));
    fireEvent.click(within(controls).getByRole('button', { name: '取消排队' }));
    expect(p.control).toHaveBeenNthCalledWith(1, p.snapshot!.entries[0], 'up');
    expect(p.control).toHaveBeenNthCalledWith(2, p.snapshot!.entries[0], 'cancel');
    fireEvent.click(screen.getByRole('button', { name: /本机不限 · 其他机器 3 项/ }));
    expect(p.configure).toHaveBeenCalled();
  });

  it('offers rejection for work from another device, named by its owner', () => {
    const remoteEntry = entry({ source: { kind: 'remote', remoteTaskID: 'r1', ownerNodeID: 'peer' }, state: 'held' });
    render(<NodeQueueRail {...props({ snapshot: { version: 1, paused: false, entries: [remoteEntry] }, items: [] })} />);
    expect(screen.getByText('Node peer · 已暂缓')).toBeTruthy();
    expect(screen.getByRole('button', { name: '拒绝' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '恢复' })).toBeTruthy();
    expect((screen.getByTitle('正在同步会话') as HTMLButtonElement).disabled).toBe(true);
  });

  it('disables every control while the queue cannot be read and offers the retry of a pending write', () => {
    const retry = vi.fn();
    render(<NodeQueueRail {...props({ error: '网络错误', retry })} />);
    expect(screen.getByText('正在确认队列状态')).toBeTruthy();
    for (const name of ['上移 Write report', '暂停队列']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '重试确认' }));
    expect(retry).toHaveBeenCalled();
  });

  it('keeps a stopped entry with a running task stoppable, and hides it once the task stopped', () => {
    const ended = entry({ state: 'ended', endReason: { code: 'stopped' }, localTaskID: 't1' });
    const running = makeTask({ id: 't1', state: 'running' });
    const p = props({ snapshot: { version: 1, paused: false, entries: [ended] }, tasks: [running] });
    const { rerender } = render(<NodeQueueRail {...p} />);
    fireEvent.click(screen.getByRole('button', { name: '停止执行' }));
    expect(p.stop).toHaveBeenCalledWith(running);
    rerender(<NodeQueueRail {...p} tasks={[{ ...running, state: 'stopped' }]} />);
    expect(screen.getByText('当前没有等待执行的会话')).toBeTruthy();
  });
});
