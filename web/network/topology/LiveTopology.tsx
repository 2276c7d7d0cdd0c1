// The inspector's topology: this device left of centre, up to three others on the right, joined by
// wires that show the open conversation's transfers and executions, or where new work is routed.
import { useId, type KeyboardEvent } from 'react';

import { t } from '../../shell/messages';
import { nodeLabel } from '../../workspace/records/node-name';
import type { LiveTopologyProps as LiveTopologySlotProps } from '../../workspace/mounts/mount-props';
import type { NodeTelemetry } from './node-telemetry';
import {
  drawnPeerIDs,
  localX,
  PEER_LEFT_EDGE,
  PEER_X,
  peerRows,
  peerWires,
  TOPOLOGY_HEIGHT,
  TOPOLOGY_WIDTH,
  topologyWirePath,
  truncateLabel,
  type Wire,
} from './topology-layout';
import '../network.css';
import './topology.css';

/** The slot's props, with the telemetry the workspace hands on unread typed as this side computes it. */
export type LiveTopologyProps = Omit<LiveTopologySlotProps, 'telemetryMap'> & { telemetryMap: ReadonlyMap<string, NodeTelemetry> };

const LOCAL_Y = 78;
const METER_ALERT = 85;

interface DrawnDevice {
  id: string;
  name: string;
  x: number;
  y: number;
  local: boolean;
  telemetry: NodeTelemetry | undefined;
  executing: boolean;
}

function DeviceBox({ device, selected, marked, onSelect }: { device: DrawnDevice; selected: boolean; marked: boolean; onSelect: () => void }) {
  const { telemetry } = device;
  const width = 78;
  const height = device.local ? 38 : 34;
  const status = device.local ? t('本机') : telemetry ? telemetry.statusLabel : t('离线');
  const label = `${device.name} · ${status} · ${t('点击查看节点状态与控制')}`;
  const meter = telemetry?.svgLoadPercent ?? null;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    onSelect();
  };
  const classes = [
    'topology-device',
    `tone-${telemetry?.tone ?? 'unknown'}`,
    selected ? 'selected' : marked ? 'marked' : '',
    !device.local && !telemetry?.online ? 'dim' : '',
  ].filter(Boolean);
  return (
    <g role="button" tabIndex={0} aria-label={label} className={classes.join(' ')} data-node-id={device.id} onClick={onSelect} onKeyDown={onKeyDown}>
      {device.executing && <circle className="topology-halo" cx={device.x} cy={device.y} r={device.local ? 27 : 25} />}
      <rect x={device.x - width / 2} y={device.y - height / 2} width={width} height={height} rx={8} />
      <circle className="topology-dot" cx={device.x - width / 2 + 8} cy={device.y - height / 2 + 9} r={3} />
      <text className="topology-name" x={device.x - width / 2 + 15} y={device.y - height / 2 + 12}>
        {truncateLabel(device.name, 9)}
      </text>
      <text className="topology-metric" x={device.x - width / 2 + 6} y={device.y + 4}>
        {truncateLabel(telemetry?.svgMetricText ?? '—', 14)}
      </text>
      {meter !== null && (
        <g className={meter >= METER_ALERT ? 'topology-meter alert' : 'topology-meter'}>
          <rect x={device.x - 33} y={device.y + height / 2 - 7} width={66} height={3} rx={1.5} />
          <rect className="fill" x={device.x - 33} y={device.y + height / 2 - 7} width={Math.max(2, (66 * Math.min(100, meter)) / 100)} height={3} rx={1.5} />
        </g>
      )}
    </g>
  );
}

export function LiveTopology(props: LiveTopologyProps) {
  const { local, peers, journey, connected, hasConversation, targetNodeID, telemetryMap } = props;
  const gradientID = `tw-topo-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
  const localID = local?.id ?? 'local';
  const peerIDs = drawnPeerIDs(localID, peers, journey, hasConversation, targetNodeID);
  const rows = peerRows(peerIDs.length);
  const executingIDs = new Set((journey?.devices ?? []).filter((device) => device.executing).map((device) => device.id));
  const x = localX(peerIDs.length);
  const localTelemetry = telemetryMap.get(localID);
  const devices: DrawnDevice[] = [
    { id: localID, name: local ? nodeLabel(local) : t('本机'), x, y: LOCAL_Y, local: true, telemetry: localTelemetry, executing: false },
    ...peerIDs.map((id, index) => {
      const peer = peers.find((candidate) => candidate.id === id);
      return { id, name: peer ? nodeLabel(peer) : props.nodeName(id), x: PEER_X, y: rows[index]!, local: false, telemetry: telemetryMap.get(id), executing: false };
    }),
  ].map((device) => ({ ...device, executing: executingIDs.has(device.id) || device.telemetry?.tone === 'active' }));

  const focusID = props.filterNodeID ?? props.selectedNodeID;
  const dimOthers = focusID !== null && focusID !== localID && peerIDs.includes(focusID);
  const wires: (Wire & { y: number })[] = peerIDs.flatMap((id, index) => {
    const peer = peers.find((candidate) => candidate.id === id);
    return peerWires(id, {
      localID,
      journey,
      connected,
      hasConversation,
      targetNodeID,
      targetMode: props.targetMode,
      peerReady: Boolean(peer?.online && peer.channelReady),
    }).map((wire) => ({ ...wire, y: rows[index]! }));
  });
  const busyWires = wires.filter((wire) => wire.pulsing || wire.state === 'active').length;
  const onlineCount = (connected ? 1 : 0) + peers.filter((peer) => peer.online && peer.channelReady).length;
  const outputText = localTelemetry?.localActivity?.outputRate != null ? localTelemetry.localActivity.outputText : null;

  return (
    <section className="live-topology">
      <header className="live-topology-heading">
        <h3>{t('多设备实时拓扑')}</h3>
        <span>
          {outputText && <span className="topology-rate">{outputText}</span>}
          {busyWires > 0
            ? t('{{count}} 项传输', { count: journey && journey.connections.length > 0 ? journey.connections.length : busyWires })
            : t('{{count}} 台在线', { count: onlineCount })}
        </span>
      </header>
      <svg viewBox={`0 0 ${TOPOLOGY_WIDTH} ${TOPOLOGY_HEIGHT}`} width={TOPOLOGY_WIDTH} height={TOPOLOGY_HEIGHT}>
        <defs>
          <linearGradient id={gradientID} x1="0" x2="1" y1="0" y2="0">
            <stop offset="0%" stopColor="var(--accent)" stopOpacity={0.1} />
            <stop offset="65%" stopColor="var(--accent)" stopOpacity={0.95} />
            <stop offset="100%" stopColor="#fff" stopOpacity={0.95} />
          </linearGradient>
        </defs>
        {wires.map((wire) => {
          const dimmed = dimOthers && wire.peerID !== focusID;
          const path =
            wire.direction === 'receive'
              ? topologyWirePath(PEER_LEFT_EDGE, wire.y, x + 39, LOCAL_Y, wire.bend)
              : topologyWirePath(x + 39, LOCAL_Y, PEER_LEFT_EDGE, wire.y, wire.bend);
          const classes = ['topology-wire', wire.state, wire.dashed ? 'dashed' : '', dimmed ? 'dimmed' : ''].filter(Boolean).join(' ');
          return (
            <g key={`${wire.peerID}-${wire.direction}`} className={classes} data-peer-id={wire.peerID} data-state={wire.state} opacity={dimmed ? 0.22 : 1}>
              <path d={path} fill="none" />
              {wire.pulsing && !dimmed && <path className="topology-pulse" d={path} fill="none" pathLength={100} strokeDasharray="18 102" stroke={`url(#${gradientID})`} />}
            </g>
          );
        })}
        {devices.map((device) => (
          <DeviceBox
            key={device.id}
            device={device}
            selected={device.id === props.selectedNodeID || device.id === props.filterNodeID}
            marked={device.executing || (!hasConversation && device.id === targetNodeID)}
            onSelect={() => props.onSelectNode(device.id)}
          />
        ))}
      </svg>
      <p className="live-topology-caption">{peerIDs.length > 0 ? t('点击拓扑节点查看实时负载与快捷控制') : t('本机中心 · 点击节点查看实时负载与控制')}</p>
    </section>
  );
}
