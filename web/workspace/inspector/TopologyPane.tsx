// The inspector's topology: the devices and their wires, the control card of a chosen device, the
// filter by device, then the selected conversation's trail and knowledge reads, or where new work
// goes while no conversation is open.
import type { ReactNode } from 'react';

import { t } from '../../shell/messages';
import type { Node } from '../../records/network';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { NodeNameOf, NodeTelemetryView, RouteMode, TopologyJourney } from '../mounts/mount-props';
import { nodeLabel } from '../records/node-name';
import type { NodeQueueSnapshot } from '../requests/node-queue';

export interface TopologyPaneProps {
  local: Node | null;
  peers: readonly Node[];
  journey: TopologyJourney | null;
  /** The selected conversation's trail; without one the pane says where new work goes. */
  trail: ReactNode;
  /** What the conversation's executions read from the knowledge library. */
  knowledgeReads: ReactNode;
  fresh: boolean;
  hasConversation: boolean;
  owner: boolean;
  disabled: boolean;
  targetNodeID: string | null;
  targetMode: RouteMode;
  targetName: string;
  telemetry: ReadonlyMap<string, NodeTelemetryView>;
  nodeName: NodeNameOf;
  filterNodeID: string | null;
  selectedNodeID: string | null;
  toggleFilter: (nodeID: string) => void;
  toggleSelected: (nodeID: string) => void;
  clearFilter: () => void;
  queueSnapshot: NodeQueueSnapshot | null;
  queueBusy: boolean;
  queueError: string;
  onRouteNode: (node: Node | null, mode: RouteMode | null) => void;
  onInspectCluster: () => void;
  onPauseQueue: (paused: boolean) => void;
  onOpenDiagnostics: (nodeID: string) => void;
}

export function TopologyPane(props: TopologyPaneProps) {
  const { LiveTopology, NodeControlCard } = useWorkspaceMounts();
  const { local, selectedNodeID, filterNodeID, hasConversation } = props;
  const selectedNode = selectedNodeID === local?.id ? local : (props.peers.find((node) => node.id === selectedNodeID) ?? null);
  const labelOf = (nodeID: string) => (nodeID === local?.id ? t('本机') : props.nodeName(nodeID));
  const target = props.targetNodeID
    ? `${props.targetMode === 'locked' ? t('锁定') : t('首选')} · ${props.targetName}`
    : t('自动调度');
  return (
    <div className="inspector-pane inspector-pane-topology">
      {LiveTopology ? (
        <LiveTopology
          local={local}
          peers={props.peers}
          journey={props.journey}
          connected={props.fresh}
          hasConversation={hasConversation}
          targetNodeID={props.targetNodeID}
          targetMode={props.targetMode}
          filterNodeID={filterNodeID}
          selectedNodeID={selectedNodeID}
          telemetryMap={props.telemetry}
          nodeName={props.nodeName}
          onSelectNode={props.toggleSelected}
        />
      ) : null}
      {selectedNodeID && NodeControlCard ? (
        <NodeControlCard
          node={selectedNode}
          telemetry={props.telemetry.get(selectedNodeID)}
          nodeLabel={selectedNode && selectedNode.id !== local?.id ? nodeLabel(selectedNode) : labelOf(selectedNodeID)}
          hasConversation={hasConversation}
          owner={props.owner}
          disabled={props.disabled}
          targetNodeID={props.targetNodeID}
          targetMode={props.targetMode}
          filterNodeID={filterNodeID}
          queueSnapshot={props.queueSnapshot}
          queueBusy={props.queueBusy}
          queueError={props.queueError}
          onClose={() => props.toggleSelected(selectedNodeID)}
          onRouteNode={props.onRouteNode}
          onFilterNode={props.toggleFilter}
          onInspectCluster={props.onInspectCluster}
          onPauseQueue={props.onPauseQueue}
          onOpenDiagnostics={props.onOpenDiagnostics}
        />
      ) : null}
      {hasConversation && filterNodeID ? (
        <div className="inspector-filter-bar" role="status">
          <span>{t('已按设备筛选：{{node}}', { node: labelOf(filterNodeID) })}</span>
          <button type="button" className="text-button" onClick={props.clearFilter}>
            {t('清除筛选')}
          </button>
        </div>
      ) : null}
      {props.trail ?? (
        <section className="inspector-section inspector-standby">
          <p>{t('当前目标：{{target}}', { target })}</p>
          <p className="inspector-note">{t('发送任务后，这里会实时展示多设备拓扑与协作轨迹。')}</p>
        </section>
      )}
      {props.knowledgeReads}
    </div>
  );
}
