import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { isValidConversationTitle } from '../records/conversation-title';
import { item, makeBootstrap, makeTask, queueEntry, remoteTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { DirectoryGroupHead } from './DirectoryGroupHead';
import { activeFilterCount, filterLabel } from './HistoryFilterControl';
import { aliasToSave } from './HistoryDialogs';
import { groupByDirectory, layoutGroups } from './history-groups';
import { RecycleBinView, trashEntries } from './RecycleBinView';
import { canMoveToTrash } from './trash-rule';
import { confirmationNotice } from './use-history-actions';

describe('filters and names', () => {
  it('counts the active filters in the toggle label', () => {
    expect(filterLabel(activeFilterCount('active', 'incoming'))).toBe('筛选会话，已启用 2 项');
    expect(filterLabel(activeFilterCount('all', 'all'))).toBe('筛选会话');
  });

  it.each([
    ['a'.repeat(64), 'a'.repeat(64)],
    ['a'.repeat(65), undefined],
    ['two\nlines', undefined],
    ['   ', null],
    ['  客户端 ', '客户端'],
  ])('the alias %j saves as %j', (typed, saved) => {
    expect(aliasToSave(typed)).toBe(saved);
  });

  it.each([
    ['x'.repeat(160), true],
    ['x'.repeat(161), false],
    ['  ', false],
    ['tab\there', false],
  ])('the title %j is valid: %s', (title, valid) => {
    expect(isValidConversationTitle(title)).toBe(valid);
  });
});

describe('directory groups', () => {
  const data = makeBootstrap({
    projects: [
      { id: 'p1', name: 'X', directory: 'C:\\P\\X\\' },
      { id: 'p2', name: 'x', directory: 'c:/p/x' },
    ],
  });
  const rows = [
    item({ key: 'a', localTask: makeTask({ projectID: 'p1' }) }),
    item({ key: 'b', localTask: makeTask({ projectID: 'missing' }) }),
    item({ key: 'c', localTask: makeTask({ projectID: 'p2' }), pinned: true }),
    item({ key: 'd' }),
  ];

  it('folds one folder written two ways into one group named by its last segment, pinned first', () => {
    const groups = groupByDirectory(rows, data, {});
    expect(groups.map((group) => [group.key, group.name, group.items.map((row) => row.key)])).toEqual([
      ['local:c:/p/x', 'X', ['c', 'a']],
      ['local-project:missing', '工作目录已不可用', ['b']],
      ['unspecified', '未指定工作目录', ['d']],
    ]);
    expect(groupByDirectory(rows, data, { 'local:c:/p/x': 'Client' })[0]!.name).toBe('Client');
  });

  it('places rows only inside open groups', () => {
    const groups = groupByDirectory(rows, data, {});
    const layout = layoutGroups(groups, (key) => key !== 'local:c:/p/x', () => 40);
    expect(layout.groups.map((placed) => placed.rowTops.length)).toEqual([0, 1, 1]);
    expect(layout.groups[1]!.top).toBe(layout.groups[0]!.height + 6);
  });

  it('offers no copy or open for a folder that is not on this device', async () => {
    const group = { key: 'local-project:missing', label: '工作目录已不可用', name: '工作目录已不可用', items: [] };
    render(<DirectoryGroupHead group={group} expanded busy={false} perform={vi.fn()} copied={vi.fn()} toggle={vi.fn()} alias={vi.fn()} />);
    expect(screen.getByRole('button', { name: '目录操作：工作目录已不可用' }).title).toBe('更多操作');
    await userEvent.click(screen.getByRole('button', { name: '目录操作：工作目录已不可用' }));
    for (const name of [/复制完整路径/, /打开文件夹/]) expect(screen.getByRole('menuitem', { name }).getAttribute('aria-disabled')).toBe('true');
    expect(screen.getAllByText('仅本机工作目录提供完整路径。')).toHaveLength(2);
    expect(screen.getByRole('menuitem', { name: /设置目录别名/ }).getAttribute('aria-disabled')).not.toBe('true');
  });
});

describe('the recycle bin', () => {
  const finished = (overrides = {}) => workflow({ state: 'completed', planner: stepWith('planner', [{ phase: 'completed' }]), ...overrides });
  const data = makeBootstrap();

  it.each([
    ['a finished workflow', item({ workflow: finished() }), [], [], true],
    ['a finished workflow with a queued message', item({ workflow: finished({ messages: [{ requestID: uuid(5), state: 'queued', text: 'next', inputFiles: [] }] }) }), [], [], false],
    ['a workflow with a running attempt', item({ workflow: finished({ planner: stepWith('planner', [{ phase: 'running' }]) }) }), [], [], false],
    ['a running local task', item({ localTask: makeTask({ state: 'running' }) }), [], [], false],
    ['an accepted local task', item({ localTask: makeTask({ state: 'accepted' }) }), [], [], true],
    ['a local task still in the node queue', item({ localTask: makeTask({ id: 't9', state: 'accepted' }) }), [queueEntry({ state: 'waiting', source: { kind: 'local', taskID: 't9' } })], [], false],
    ['a remote task with a control pending', item({ remote: remoteTask({ id: 'r1', status: 'accepted', executionState: 'accepted', controlPending: true }) }), [], [], false],
    ['a finished workflow whose collaborating task still runs', item({ workflow: finished({ id: 'wf-run' }) }), [], [makeTask({ id: 't5', state: 'running', collaboration: { workflowID: 'wf-run' } })], false],
    ['a finished workflow whose collaborating task ended', item({ workflow: finished({ id: 'wf-done' }) }), [], [makeTask({ id: 't6', state: 'accepted', collaboration: { workflowID: 'wf-done' } })], true],
    ['a remote task whose copy here still runs', item({ remote: remoteTask({ id: 'r2', status: 'accepted', executionState: 'accepted' }) }), [], [makeTask({ id: 't7', state: 'running', remoteOrigin: { ownerNodeID: 'n1', remoteTaskID: 'r2' } })], false],
    ['a remote task whose copy here ended', item({ remote: remoteTask({ id: 'r3', status: 'accepted', executionState: 'accepted' }) }), [], [makeTask({ id: 't8', state: 'stopped', remoteOrigin: { ownerNodeID: 'n1', remoteTaskID: 'r3' } })], true],
  ])('%s can be moved: %s', (_name, row, entries, tasks, expected) => {
    const withTasks = { ...data, tasks: [...data.tasks, ...tasks] };
    const snapshot = row.remote ? { ...withTasks, network: { ...data.network, remoteTasks: [row.remote] } } : withTasks;
    expect(canMoveToTrash(row, snapshot, entries)).toBe(expected);
  });

  it('offers a retry of a cleanup the engine held back, with the reason', () => {
    const entries = trashEntries([
      { key: 'local:a', title: 'Held', directory: 'C:/x', deletedAt: '2026-01-01T00:00:00Z', expiresAt: '2026-04-01T00:00:00Z', cleanup: { state: 'failed', error: 'runtime_busy' } },
      { key: '', title: 'broken' },
    ]);
    render(<RecycleBinView entries={entries} busy={false} restore={vi.fn()} purge={vi.fn()} empty={vi.fn()} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    expect(screen.getByRole('status').textContent).toContain('引擎会话仍在执行。');
    expect(screen.getByRole('button', { name: '重试清理' })).toBeTruthy();
  });

  it.each([
    ['trash', { failed: [] }, '会话已移入回收站。'],
    ['purge', {}, '会话已永久删除。'],
    ['empty', { failed: ['local:a'] }, '部分会话暂时无法清理，请稍后重试。'],
  ] as const)('after %s answering %j the notice is %s', (action, reply, notice) => {
    expect(confirmationNotice(action, reply)).toBe(notice);
  });
});
