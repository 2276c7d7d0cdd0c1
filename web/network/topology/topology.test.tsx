import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { makeNode, NOW, withQueue, withWorker } from '../test-support/nodes';
import { LiveTopology, type LiveTopologyProps } from './LiveTopology';
import { NodeControlCard, type NodeControlCardProps } from './NodeControlCard';
import { nodeStats } from './node-telemetry';
import type { TopologyJourney } from '../../workspace/mounts/mount-props';
import { drawnPeerIDs, peerWires, topologyWirePath, truncateLabel } from './topology-layout';

const journey = (overrides: Partial<TopologyJourney> = {}): TopologyJourney => ({ devices: [], connections: [], stages: [], ...overrides });

describe('telemetry', () => {
  it('keeps the 14-character metric of 45 % CPU at 1,234 t/s whole', () => {
    const local = withWorker(makeNode({ id: 'me', online: false }), { cpuPercent: 45 });
    const telemetry = nodeStats({
      node: local, isLocal: true, now: NOW, connected: true,
      activitySnapshot: { models: { outputComplete: true, outputTokensPerSecond: 1_234, countsComplete: true, counts: {} } },
    });
    expect(telemetry.svgMetricText).toBe('45% · ≈1.2kt/s');
    expect(truncateLabel(telemetry.svgMetricText, 14)).toBe(telemetry.svgMetricText);
    expect(telemetry.online).toBe(true);
    expect(telemetry.tone).toBe('active');
  });

  it.each([
    [{ health: 'resource_anomaly' }, 'danger', '资源异常'],
    [{ health: 'stalled' }, 'warning', '队列停滞'],
    [{ paused: true }, 'paused', '已暂停'],
  ])('%j gives the tone %s', (queue, tone, health) => {
    const telemetry = nodeStats({ node: withQueue(withWorker(makeNode(), { runningTasks: 0 }), queue), isLocal: false, now: NOW, connected: true });
    expect([telemetry.tone, telemetry.healthLabel]).toEqual([tone, health]);
  });

  it('describes a device without a node as offline with no age', () => {
    const telemetry = nodeStats({ node: null, isLocal: false, now: NOW, connected: true });
    expect([telemetry.id, telemetry.online, telemetry.statusLabel, telemetry.sampleAgeSeconds]).toEqual(['local', false, '离线', null]);
  });
});

describe('topology layout', () => {
  it('draws journey devices first and no fourth peer', () => {
    const peers = ['a', 'b', 'c', 'd'].map((id) => makeNode({ id, online: id !== 'a' }));
    expect(drawnPeerIDs('me', peers, journey({ devices: [{ id: 'd' }, { id: 'me' }] }), true, null)).toEqual(['d', 'b', 'c']);
  });

  it('bends two-way wires apart by 14 and keeps a failed fresh connection failed', () => {
    const wires = peerWires('p', {
      localID: 'me', connected: true, hasConversation: true, targetNodeID: null, targetMode: 'preferred', peerReady: true,
      journey: journey({
        connections: [
          { fromNodeID: 'me', toNodeID: 'p', state: 'failed', fresh: true, counts: { active: 2 } },
          { fromNodeID: 'p', toNodeID: 'me', state: 'running', fresh: true, counts: { active: 1 } },
        ],
      }),
    });
    expect(wires.map((wire) => [wire.direction, wire.state, wire.bend, wire.pulsing])).toEqual([
      ['send', 'failed', -14, false],
      ['receive', 'active', 14, true],
    ]);
  });

  it('writes one cubic curve', () => {
    expect(topologyWirePath(0, 10, 100, 50, -14)).toBe('M 0 10 C 50 -4, 50 36, 100 50');
  });
});

function topologyProps(overrides: Partial<LiveTopologyProps> = {}): LiveTopologyProps {
  return {
    local: makeNode({ id: 'me', name: 'Desk' }), peers: [], journey: null, connected: true, hasConversation: false, targetNodeID: null,
    targetMode: 'preferred', filterNodeID: null, selectedNodeID: null, telemetryMap: new Map(), nodeName: (id) => id, onSelectNode: vi.fn(), ...overrides,
  };
}

describe('LiveTopology', () => {
  it('centres this device without peers', () => {
    render(<LiveTopology {...topologyProps()} />);
    expect(screen.getByText('本机中心 · 点击节点查看实时负载与控制')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Desk · 本机 · 点击查看节点状态与控制' }).querySelector('rect')!.getAttribute('x')).toBe('95');
  });

  it('selects a peer with Enter and dims the other wires', () => {
    const props = topologyProps({ peers: [makeNode({ id: 'a', name: 'Alpha' }), makeNode({ id: 'b', name: 'Beta' })], selectedNodeID: 'a' });
    const { container } = render(<LiveTopology {...props} />);
    fireEvent.keyDown(screen.getByRole('button', { name: /^Alpha · 离线/ }), { key: 'Enter' });
    expect(props.onSelectNode).toHaveBeenCalledWith('a');
    expect(container.querySelector('[data-peer-id="b"]')!.getAttribute('opacity')).toBe('0.22');
    expect(container.querySelector('[data-peer-id="a"]')!.getAttribute('opacity')).toBe('1');
    expect(screen.getByText('3 台在线')).toBeTruthy();
  });
});

function cardProps(overrides: Partial<NodeControlCardProps> = {}): NodeControlCardProps {
  const node = makeNode({ id: 'me' });
  return {
    node, telemetry: nodeStats({ node, isLocal: true, now: NOW, connected: true }), nodeLabel: 'Desk', hasConversation: false, owner: true,
    disabled: false, targetNodeID: null, targetMode: 'preferred', filterNodeID: null, queueSnapshot: { version: 1, paused: false, entries: [] },
    queueBusy: false, queueError: '', onClose: vi.fn(), onRouteNode: vi.fn(), onFilterNode: vi.fn(), onInspectCluster: vi.fn(),
    onPauseQueue: vi.fn(), onOpenDiagnostics: vi.fn(), ...overrides,
  };
}

describe('NodeControlCard', () => {
  it.each([
    ['busy', { queueBusy: true }, true, null],
    ['unreadable', { queueError: '网络错误' }, true, '正在确认队列状态'],
    ['ready', {}, false, null],
  ])('the pause control while %s', (_name, overrides, disabled, title) => {
    render(<NodeControlCard {...cardProps(overrides)} />);
    const pause = screen.getByRole('button', { name: '暂停队列' }) as HTMLButtonElement;
    expect(pause.disabled).toBe(disabled);
    expect(pause.getAttribute('title')).toBe(title);
  });

  it('routes to another device and clears the routing on a second press', () => {
    const peer = makeNode({ id: 'p' });
    const base = cardProps({ node: peer, telemetry: nodeStats({ node: peer, isLocal: false, now: NOW, connected: true }) });
    const { rerender } = render(<NodeControlCard {...base} />);
    fireEvent.click(screen.getByRole('button', { name: '锁定路由' }));
    expect(base.onRouteNode).toHaveBeenLastCalledWith(peer, 'locked');
    rerender(<NodeControlCard {...base} targetNodeID="p" targetMode="locked" />);
    fireEvent.click(screen.getByRole('button', { name: '锁定路由' }));
    expect(base.onRouteNode).toHaveBeenLastCalledWith(null, null);
    fireEvent.click(screen.getByRole('button', { name: '连接诊断' }));
    expect(base.onOpenDiagnostics).toHaveBeenCalledWith('p');
  });
});
