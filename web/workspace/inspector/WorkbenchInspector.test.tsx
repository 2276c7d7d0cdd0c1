import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { type WorkspaceMounts, WorkspaceMountsProvider } from '../mounts/mounts';
import type { LiveTopologyProps, NodeControlCardProps } from '../mounts/mount-props';
import type { ConversationItem } from '../records/conversation-items';
import { item, localItem, localNode, makeBootstrap, nodeID, stepWith, uuid, workflow } from '../records/test-support/records';
import { WorkbenchInspector, type WorkbenchInspectorProps } from './WorkbenchInspector';

const api = vi.hoisted(() => ({ paths: [] as string[] }));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: async (path: string) => {
    api.paths.push(path);
    return path.includes('/context/knowledge') ? { entries: [], nextOffset: null } : {};
  },
}));

const peer = nodeID('P');
const data = makeBootstrap();
const journeys: LiveTopologyProps['journey'][] = [];

// The devices subsystem's views, reduced to the callbacks the inspector hands them.
const mounts: WorkspaceMounts = {
  LiveTopology: (props: LiveTopologyProps) => {
    journeys.push(props.journey);
    return (
      <button type="button" onClick={() => props.onSelectNode(peer)}>
        choose peer
      </button>
    );
  },
  NodeControlCard: (props: NodeControlCardProps) => (
    <button type="button" onClick={() => props.onFilterNode(peer)}>
      filter by peer
    </button>
  ),
};

function draw(current: ConversationItem | undefined, extra: Partial<WorkbenchInspectorProps> = {}) {
  const props: WorkbenchInspectorProps = {
    activeTab: 'topology', onTabChange: () => undefined, onClose: () => undefined, data, owner: true, current, all: current ? [current] : [],
    local: data.network.local ?? null, peers: [], connected: true, connectionError: '',
    queueCount: 0, queueSnapshot: null, queueBusy: false, queueError: '', queuePanel: null, reviewProject: undefined, targetNodeID: null,
    targetMode: 'preferred', targetName: '', canWrite: true, disabled: false, nodeName: (id) => (id === peer ? 'Peer' : 'Here'),
    onRemarkNode: () => undefined, onRemoveNode: () => undefined, onRouteNode: () => undefined, onPauseQueue: () => undefined,
    onOpenDiagnostics: () => undefined, onOpenFullChanges: () => undefined, onOpenNetwork: () => undefined, onQuoteDiff: () => undefined,
    onAttachFileReference: () => undefined,
    ...extra,
  };
  return render(
    <WorkspaceMountsProvider value={mounts}>
      <WorkbenchInspector {...props} />
    </WorkspaceMountsProvider>,
  );
}

beforeEach(() => {
  api.paths.length = 0;
  journeys.length = 0;
});

describe('the inspector topology', () => {
  it('without a conversation says where new work goes and draws no trail', () => {
    draw(undefined);
    expect(screen.getByText('当前目标：自动调度')).toBeTruthy();
    expect(document.querySelector('.inspector-trail-section')).toBeNull();
    expect(journeys.at(-1)).toBeNull();
  });

  it('gives a running task a status strip, its trail, its journey on the map and its knowledge reads', async () => {
    const task = localItem({ id: uuid(7), state: 'running' });
    const open = vi.fn();
    draw({ ...task, key: `local:${uuid(7)}` }, { onOpenKnowledgeReads: open });
    const strip = document.querySelector<HTMLElement>('.inspector-status-strip')!;
    expect(strip.dataset.tone).toBe('active');
    expect(within(strip).getByText('执行中')).toBeTruthy();
    expect(screen.getByText('协作轨迹')).toBeTruthy();
    expect(screen.queryByText('当前目标：自动调度')).toBeNull();
    expect(journeys.at(-1)?.devices.map((device) => device.id)).toEqual([localNode]);
    await waitFor(() => expect(api.paths).toContain(`/tasks/${uuid(7)}/context/knowledge`));
    fireEvent.click(screen.getByRole('button', { name: '查看完整读取记录' }));
    expect(open).toHaveBeenCalledTimes(1);
  });

  it('says when a lost connection leaves the state unknown', () => {
    draw(localItem({ state: 'running' }), { connectionError: 'offline' });
    const strip = document.querySelector<HTMLElement>('.inspector-status-strip')!;
    expect(strip.dataset.tone).toBe('unavailable');
    expect(strip.textContent).toContain('状态待更新');
  });

  it('narrowed to a device that took no part, says so until "显示全部" clears the filter', () => {
    draw(localItem({ state: 'running' }));
    fireEvent.click(screen.getByRole('button', { name: 'choose peer' }));
    fireEvent.click(screen.getByRole('button', { name: 'filter by peer' }));
    expect(screen.getByText('已按设备筛选：Peer')).toBeTruthy();
    expect(screen.getByText('此设备暂未参与当前会话的执行或传输')).toBeTruthy();
    expect(screen.queryByText('协作轨迹')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '显示全部' }));
    expect(screen.queryByText('已按设备筛选：Peer')).toBeNull();
    expect(screen.getByText('协作轨迹')).toBeTruthy();
  });

  it('lists no knowledge reads for a conversation without executions', () => {
    draw(item({ key: `local:${uuid(8)}` }));
    expect(screen.queryByRole('region', { name: '已读取知识记录' })).toBeNull();
  });
});

describe('the inspector deliverables', () => {
  const file = (n: number) => ({ id: uuid(n), name: `result-${n}.txt`, bytes: 1, sha256: '0'.repeat(64), mime: 'application/octet-stream' });
  const firstRound = { requestID: uuid(101), description: 'First ask', planVersion: 1, planner: stepWith('planner', [{}]), steps: [stepWith('s1', [{ executionID: uuid(11), outputFiles: [file(21)] }])] };

  it("gives each round's pill its label and, apart from it, its file count", () => {
    const flow = workflow({ state: 'completed', rounds: [firstRound], steps: [stepWith('s2', [{ executionID: uuid(12), outputFiles: [file(22), file(23)] }])] });
    draw(item({ key: `workflow:${flow.id}`, workflow: flow }), { activeTab: 'artifacts' });
    const pills = within(screen.getByRole('group', { name: '按轮次筛选交付物' })).getAllByRole('button');
    const parts = pills.map((pill) => {
      const label = pill.cloneNode(true) as HTMLElement;
      const count = label.querySelector('.inspector-round-count');
      count?.remove();
      return [label.textContent?.trim(), count?.textContent];
    });
    expect(parts).toEqual([
      ['全部轮次', '3'],
      ['第 1 轮', '1'],
      ['第 2 轮 · 最新', '2'],
    ]);
  });
});
