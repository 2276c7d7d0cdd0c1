// The workbench inspector: the right-hand rail with the tabs topology, deliverables and cluster.
import { Boxes, Network, Package, X } from 'lucide-react';
import { type ReactNode, useEffect, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import { conversationActivity } from '../workflow/conversation-activity';
import { useActivityFiles } from '../workflow/use-route-files';
import { useWorkspaceNodeActivity } from '../mounts/node-activity';
import { useSubsystemHooks } from '../mounts/use-subsystem-hooks';
import type { NodeNameOf, ProjectRecord, RouteMode } from '../mounts/mount-props';
import type { ConversationItem } from '../records/conversation-items';
import type { NodeQueueSnapshot } from '../requests/node-queue';
import { shortcutLabel } from '../view/shortcut-label';
import { knowledgeSources } from './inspector-activity';
import { conversationDeliverables } from './inspector-deliverables';
import { InspectorTrail } from './InspectorTrail';
import { TopologyPane } from './TopologyPane';
import './inspector.css';
import { lazyView } from '../../shell/lazy-view';

const KnowledgeReadsSection = lazyView(() => import('../workflow/KnowledgeReadsSection').then((module) => module.KnowledgeReadsSection), 'none');

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const ArtifactsPane = lazyView(() => import('./ArtifactsPane').then((module) => module.ArtifactsPane));
const ClusterPane = lazyView(() => import('./ClusterPane').then((module) => module.ClusterPane));

export type WorkbenchTab = 'topology' | 'artifacts' | 'cluster';
export const WORKBENCH_TABS: readonly WorkbenchTab[] = ['topology', 'artifacts', 'cluster'];

export interface WorkbenchInspectorProps {
  activeTab: WorkbenchTab;
  onTabChange: (tab: WorkbenchTab) => void;
  onClose: () => void;
  data: Bootstrap;
  owner: boolean;
  current: ConversationItem | undefined;
  all: readonly ConversationItem[];
  local: Node | null;
  peers: readonly Node[];
  connected: boolean;
  connectionError: string;
  queueCount: number;
  queueSnapshot: NodeQueueSnapshot | null;
  queueBusy: boolean;
  queueError: string;
  queuePanel: ReactNode;
  reviewProject: ProjectRecord | undefined;
  targetNodeID: string | null;
  targetMode: RouteMode;
  targetName: string;
  canWrite: boolean;
  disabled: boolean;
  nodeName: NodeNameOf;
  onRemarkNode: (nodeID: string) => void;
  onRemoveNode: (nodeID: string) => void;
  onRouteNode: (node: Node | null, mode: RouteMode | null) => void;
  onPauseQueue: (paused: boolean) => void;
  onOpenDiagnostics: (nodeID: string) => void;
  onOpenFullChanges: (project: ProjectRecord) => void;
  onOpenNetwork: () => void;
  onOpenKnowledgeReads?: () => void;
  onQuoteDiff: (text: string) => void;
  onAttachFileReference: (project: ProjectRecord, path: string) => void;
  inert?: boolean;
}

const TAB_LABELS: Record<WorkbenchTab, string> = { topology: '拓扑', artifacts: '产物', cluster: '集群' };
const TAB_ICONS = { topology: Network, artifacts: Package, cluster: Boxes } as const;

const toggle = (current: string | null, id: string) => (current === id ? null : id);

export function WorkbenchInspector(props: WorkbenchInspectorProps) {
  const { activeTab, current, owner } = props;
  const { useNodeTelemetryMap } = useSubsystemHooks();
  const nodeActivity = useWorkspaceNodeActivity();
  const fresh = props.connected && props.connectionError === '';
  const telemetry = useNodeTelemetryMap({ local: props.local, peers: props.peers, connected: fresh, activity: nodeActivity, queueSnapshot: props.queueSnapshot });
  const [filterNodeID, setFilterNodeID] = useState<string | null>(null);
  const [selectedNodeID, setSelectedNodeID] = useState<string | null>(null);
  useEffect(() => {
    setFilterNodeID(null);
    setSelectedNodeID(null);
  }, [current?.key]);
  const { files, requested, revision } = useActivityFiles(current);
  const localNodeID = props.local?.id ?? null;
  const activity = current ? conversationActivity(current, props.data, { fresh, localNodeID, files, nodeName: props.nodeName, requestedRoutes: requested }) : null;
  const reads = current ? knowledgeSources(current, revision) : null;
  const deliverables = conversationDeliverables(current).count;
  const index = WORKBENCH_TABS.indexOf(activeTab);
  const closeTitle = `${t('收起工作台检视')} · ${shortcutLabel('J')}`;

  return (
    <aside id="conversation-network-sidebar" className="network-rail live-inspector" aria-label={t('工作台检视')} inert={props.inert || undefined}>
      <div className="live-inspector-header">
        <div className="live-inspector-tabs" role="tablist" aria-label={t('工作台检视')} data-active-index={index}>
          <span className="live-inspector-pill" aria-hidden />
          {WORKBENCH_TABS.map((tab) => {
            const Icon = TAB_ICONS[tab];
            const count = tab === 'artifacts' ? deliverables : tab === 'cluster' ? props.queueCount : 0;
            return (
              <button
                key={tab}
                type="button"
                role="tab"
                id={`live-inspector-tab-${tab}`}
                aria-selected={tab === activeTab}
                aria-controls="live-inspector-body"
                onClick={() => props.onTabChange(tab)}
              >
                <Icon size={13} aria-hidden /> {t(TAB_LABELS[tab])}
                {count > 0 ? <span className="inspector-tab-count">{count}</span> : null}
              </button>
            );
          })}
        </div>
        <button type="button" className="inspector-close-btn icon-button" aria-label={t('收起工作台检视')} title={closeTitle} onClick={props.onClose}>
          <X size={14} aria-hidden />
        </button>
      </div>
      <div id="live-inspector-body" className="live-inspector-body" role="tabpanel" aria-labelledby={`live-inspector-tab-${activeTab}`}>
        {activeTab === 'topology' ? (
          <TopologyPane
            local={props.local}
            peers={props.peers}
            journey={activity?.journey ?? null}
            trail={
              activity ? (
                <InspectorTrail
                  activity={activity}
                  files={files}
                  filterNodeID={filterNodeID}
                  localNodeID={localNodeID}
                  nodeName={props.nodeName}
                  clearFilter={() => setFilterNodeID(null)}
                />
              ) : null
            }
            knowledgeReads={
              reads && (reads.taskIDs.length > 0 || reads.hasRemote) ? (
                <KnowledgeReadsSection
                  taskIDs={reads.taskIDs}
                  revision={reads.revision}
                  hasRemoteExecutions={reads.hasRemote}
                  localNodeID={localNodeID ?? undefined}
                  nodeName={props.nodeName}
                  brainName={(id) => props.data.network.brains.find((brain) => brain.id === id)?.name}
                  compact
                  onOpenContext={props.onOpenKnowledgeReads}
                />
              ) : null
            }
            fresh={fresh}
            hasConversation={current !== undefined}
            owner={owner}
            disabled={props.disabled}
            targetNodeID={props.targetNodeID}
            targetMode={props.targetMode}
            targetName={props.targetName}
            telemetry={telemetry}
            nodeName={props.nodeName}
            filterNodeID={filterNodeID}
            selectedNodeID={selectedNodeID}
            toggleFilter={(id) => setFilterNodeID((value) => toggle(value, id))}
            toggleSelected={(id) => setSelectedNodeID((value) => toggle(value, id))}
            clearFilter={() => setFilterNodeID(null)}
            queueSnapshot={props.queueSnapshot}
            queueBusy={props.queueBusy}
            queueError={props.queueError}
            onRouteNode={props.onRouteNode}
            onInspectCluster={() => props.onTabChange('cluster')}
            onPauseQueue={props.onPauseQueue}
            onOpenDiagnostics={props.onOpenDiagnostics}
          />
        ) : null}
        {activeTab === 'artifacts' ? (
          <ArtifactsPane
            current={current}
            owner={owner}
            reviewProject={props.reviewProject}
            canWrite={props.canWrite}
            disabled={props.disabled}
            nodeName={props.nodeName}
            onQuoteDiff={props.onQuoteDiff}
            onOpenFullChanges={props.onOpenFullChanges}
            onAttachFileReference={props.onAttachFileReference}
          />
        ) : null}
        {activeTab === 'cluster' ? (
          <ClusterPane
            owner={owner}
            queuePanel={props.queuePanel}
            peers={props.peers}
            items={props.all}
            fresh={fresh}
            onRemarkNode={props.onRemarkNode}
            onRemoveNode={props.onRemoveNode}
            onOpenNetwork={props.onOpenNetwork}
          />
        ) : null}
      </div>
      <footer className="rail-footer live-inspector-footer">
        <span className="live-inspector-sync">
          <span className={`status-dot${props.connected ? ' online' : ''}`} aria-hidden />
          {props.connected ? t('状态实时同步') : t('正在恢复状态连接')}
        </span>
        <kbd>{shortcutLabel('J')}</kbd>
      </footer>
    </aside>
  );
}
