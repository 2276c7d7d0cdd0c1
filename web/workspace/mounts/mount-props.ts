// The props the workspace passes to the pages, dialogs and hooks of the subsystem folders. Each
// subsystem component declares exactly these props; the application root's assignment of the
// slots is where the compiler checks that both sides agree.
import type { ReactNode } from 'react';

import type { Bootstrap, EngineModel, ExecutionPolicy } from '../../records/bootstrap';
import type { KnowledgeCaptureSource, KnowledgeKind } from '../../records/knowledge';
import type { NetworkSnapshot, Node } from '../../records/network';
import type { TransferRoute, TransferSnapshot } from '../../records/task-files';
import type { AttachmentEntry } from '../drafts/draft-model';
import type { ConversationItem } from '../records/conversation-items';
import type { NodeNameOf } from '../records/node-name';
import type { NodeProfile } from '../requests/network-actions';
import type { NodeQueueSnapshot } from '../requests/node-queue';
import type { WorkspaceView } from '../view/workspace-view';

/** A registered project as the snapshot carries it; its fields belong to the pages that read them. */
export type ProjectRecord = Bootstrap['projects'][number];

/** Declared with the naming rule; the subsystems read it here with the other slot props. */
export type { NodeNameOf };

// Subsystem 5: task files and project folders.

export interface ProjectChangesDialogProps {
  project: ProjectRecord;
  close: () => void;
}

export interface ProjectFilesBrowserProps {
  projects: readonly ProjectRecord[];
  initialProjectID: string | null;
  close: () => void;
}

/** A file known before its route is loaded, as a step's list of output files names it. */
export interface TaskFileManifestEntry {
  id: string;
  name?: string;
  [field: string]: unknown;
}

export interface TaskFileLinksProps {
  scope: string;
  taskID: string;
  nodeName?: NodeNameOf;
  resultsOnly?: boolean;
  inputsOnly?: boolean;
  /** Any value the caller derives from what it shows; a change reloads the route. */
  revision?: unknown;
  enabled?: boolean;
  /** Load only once the user opens one of the manifest's files. */
  lazy?: boolean;
  manifest?: readonly TaskFileManifestEntry[];
}

export interface TaskFileRecoveryProps {
  states: readonly TransferSnapshot[];
}

export interface FilePreviewButtonProps {
  /** Only the name is read; the record travels on to the preview. */
  file: { name?: string; [field: string]: unknown };
  /** The file's service path, e.g. "/task-files/uploads/" and the attachment's id. */
  path: string;
  iconOnly?: boolean;
  /** The preview's subtitle. */
  source?: string;
}

export interface GitChangesSectionProps {
  project: ProjectRecord;
  canWrite: boolean;
  disabled: boolean;
  onOpenFullChanges: (project: ProjectRecord) => void;
  onQuoteDiff: (text: string) => void;
  onAttachFileReference: (project: ProjectRecord, path: string) => void;
}

export interface AttachmentPickerProps {
  files: readonly AttachmentEntry[];
  /** Always an updater from the old list to the new one, never a list. */
  onChange: (update: (files: AttachmentEntry[]) => AttachmentEntry[]) => void;
  disabled?: boolean;
  unavailableReason?: string;
  label?: string;
  composer?: boolean;
  composerChips?: ReactNode;
  renderComposerBody?: (attachButton: ReactNode) => ReactNode;
  children?: ReactNode;
}

export type UseTaskFileTransfers = (routes: readonly TransferRoute[], revision?: unknown) => readonly TransferSnapshot[];
export type UseRequestedTransfers = () => readonly TransferRoute[];

/** The quote text of a diff or a part of it, as the composer receives it. */
export type DiffQuoteText = (input: { path: string; area?: 'working' | 'staged' | null; header?: string; snippet: string; maxLength?: number }) => string;

// Subsystem 6: devices, models and knowledge.

/**
 * A device's live state for the inspector's topology and control card. The network side computes
 * it and reads it; the workspace passes it on unread.
 */
export type NodeTelemetryView = unknown;

/** Each device's telemetry by id, on the inspector's five-second clock. */
export type UseNodeTelemetryMap = (input: {
  local: Node | null;
  peers: readonly Node[];
  connected: boolean;
  activity: NodeActivityState;
  queueSnapshot: NodeQueueSnapshot | null;
}) => ReadonlyMap<string, NodeTelemetryView>;

/** The journey the topology draws: devices, their connections and the stages of the work. */
export interface TopologyJourney {
  devices: { id: string; executing?: boolean }[];
  connections: { fromNodeID: string; toNodeID: string; state: string; fresh: boolean; counts?: { active?: number } }[];
  stages: { kind: string; state: string; nodeID?: string | null; fromNodeID?: string | null; toNodeID?: string | null }[];
  historical?: boolean;
}

export type RouteMode = 'preferred' | 'locked';

export interface LiveTopologyProps {
  local: Node | null;
  peers: readonly Node[];
  journey: TopologyJourney | null;
  connected: boolean;
  hasConversation: boolean;
  targetNodeID: string | null;
  targetMode: RouteMode;
  filterNodeID: string | null;
  selectedNodeID: string | null;
  telemetryMap: ReadonlyMap<string, NodeTelemetryView>;
  nodeName: NodeNameOf;
  onSelectNode: (nodeID: string) => void;
}

export interface NodeControlCardProps {
  node: Node | null;
  telemetry: NodeTelemetryView;
  nodeLabel: string;
  hasConversation: boolean;
  owner: boolean;
  disabled: boolean;
  targetNodeID: string | null;
  targetMode: RouteMode;
  filterNodeID: string | null;
  queueSnapshot: NodeQueueSnapshot | null;
  queueBusy: boolean;
  queueError: string;
  onClose: () => void;
  onRouteNode: (node: Node | null, mode: RouteMode | null) => void;
  onFilterNode: (nodeID: string) => void;
  onInspectCluster: () => void;
  onPauseQueue: (paused: boolean) => void;
  onOpenDiagnostics: (nodeID: string) => void;
}

export interface PairedMachinesRailProps {
  nodes: readonly Node[];
  items: readonly ConversationItem[];
  connected: boolean;
  owner: boolean;
  remark: (nodeID: string) => void;
  remove: (nodeID: string) => void;
}

/** How reachable and how busy a paired device is, as the device mention list shows it. */
export interface DevicePresence {
  summary: string;
  loadFresh: boolean;
  queueFresh: boolean;
  /** A queue health problem, or empty. */
  health: string;
}

export type NodePresenceOf = (node: Node, now: number, connected: boolean) => DevicePresence;

export interface NodeAvatarProps {
  /** A named icon (default "monitor") or an image as a data URL. */
  icon?: string;
  /** The image's alternative text. */
  name?: string;
  small?: boolean;
}

/** What `useNodeActivity` returns; the workspace passes it on unread. */
export interface NodeActivityState {
  snapshot: unknown;
  now: number;
  visible: boolean;
  loading: boolean;
}

export type UseNodeActivity = (identity: string, enabled: boolean) => NodeActivityState;

/** A device's load at a time: its CPU percentage (null without a fresh reading) and the load label. */
export type NodeLoadOf = (node: Node, now: number, connected: boolean) => { cpu: number | null; label: string };

export interface NodeActivityPanelProps {
  layout?: 'rail';
  identity: string;
  owner: boolean;
  connected: boolean;
  /** A `useNodeActivity` result; when given the panel polls nothing itself. */
  activity?: NodeActivityState;
  network: Pick<NetworkSnapshot, 'local' | 'paired'>;
  /** The attention controller's items; only their `key` is read. */
  attentionItems: readonly AttentionItem[];
  view: WorkspaceView;
  openConnections: () => void;
  openProjectFiles: () => void;
  openKnowledge: () => void;
  openAttention: () => void;
  openDevices: () => void;
  topSlot?: ReactNode;
  bottomSlot?: ReactNode;
}

export interface DevicesPageProps {
  network: NetworkSnapshot;
  owner: boolean;
  executionPolicy: Pick<ExecutionPolicy, 'maxConcurrent'>;
  busy: boolean;
  onEditConcurrency: () => void;
  onRequestPairing: (nodeID: string) => unknown;
  onConfirmPairing: (pairingID: string) => unknown;
  onCancelPairing: (pairingID: string) => unknown;
  /** Opens the confirmation; the revoke is sent only from there. */
  onRevokeTrust: (nodeID: string) => void;
  onEditNodeRemark: (nodeID: string) => void;
}

/** Where a diagnosis leads: "queue" opens the queue dialog, any other value shows that view. */
export type DiagnosticsDestination = 'network' | 'models' | 'execution' | 'queue';

export interface ConnectionDiagnosticsPageProps {
  data: Pick<Bootstrap, 'network' | 'engine' | 'executionPolicy' | 'projects' | 'defaultModel' | 'user'>;
  connected: boolean;
  queue: NodeQueueSnapshot | null;
  /** The device to diagnose first: its id, or "local" (the default). */
  initialNodeID?: string | null;
  refresh: () => Promise<unknown>;
  navigate: (destination: DiagnosticsDestination) => void;
}

export interface ExecutionPolicySettingsProps {
  policy: ExecutionPolicy;
  projects: readonly ProjectRecord[];
  models: readonly Pick<EngineModel, 'id' | 'name' | 'reasoningEfforts'>[];
  actions: { busy: boolean; saveExecutionPolicy: (fields: Record<string, unknown>) => unknown };
}

export interface ConcurrencySettingsProps {
  policy: Pick<ExecutionPolicy, 'maxConcurrent'>;
  onChanged: () => void;
}

export interface ResourceDirectoryListProps {
  /** The snapshot's `resourceDirectory`, read by the list. */
  nodes: unknown;
  refresh: () => void | Promise<unknown>;
  nodeName: NodeNameOf;
  localNodeID: string | undefined;
  projects: readonly ProjectRecord[];
}

export type { NodeProfile };

export interface NodeProfileDialogProps {
  profile: NodeProfile;
  busy: boolean;
  failureMessage: string;
  /** Resolves true when the workspace stored the profile. */
  save: (profile: NodeProfile) => Promise<boolean>;
  close: () => void;
}

export interface NodeRemarkDialogProps {
  node: Node;
  busy: boolean;
  failureMessage: string;
  /** null removes the remark. */
  save: (remark: string | null) => Promise<boolean>;
  close: () => void;
}

export interface ModelSettingsPageProps {
  owner: boolean;
  engineReady: boolean;
  onChanged: () => void;
}

export interface ModelConnectionsDialogProps {
  onboarding?: boolean;
  close: () => void;
  /** After a change; with the id of a model the user chose. */
  changed: (modelID?: string) => void;
  /** The user asks for the full model settings. */
  advanced: () => void;
}

export interface KnowledgeLibraryProps {
  projects: readonly ProjectRecord[];
}

export type { KnowledgeCaptureSource, KnowledgeKind };

/** The knowledge library's category rules, which the context panel's memory editor follows. */
export interface KnowledgeCategoryRules {
  isKnowledgeCategoryPath: (text: string) => boolean;
  defaultKnowledgeCategory: (kind: KnowledgeKind, projectName?: string | null, noteKind?: string | null) => string;
}

export interface KnowledgeCaptureDialogProps {
  initialKind: KnowledgeKind;
  source: KnowledgeCaptureSource;
  projects: readonly ProjectRecord[];
  onSaved: (entry: { kind: KnowledgeKind | (string & {}) }) => void;
  close: () => void;
}

// Subsystem 7: attention.

/** An attention item; the workspace only counts them and hands them on. */
export type AttentionItem = Readonly<Record<string, unknown>>;

export interface AttentionController {
  snapshot: { items: readonly AttentionItem[] } | null;
}

/** The opener receives the taken target: "attention" or a conversation key. */
export type UseAttention = (key: string, open: (target: string, attentionItemKey?: string) => void) => AttentionController;

export interface AttentionPageProps {
  controller: AttentionController;
  open: (conversationKey: string, attentionItemKey?: string) => void;
}

