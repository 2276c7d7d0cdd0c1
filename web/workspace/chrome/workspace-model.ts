// Everything the workspace's chrome draws from: the workspace's state and the operations on it.
// The workspace fills it on every render; the chrome components read it and hold no state of
// their own beyond what their widgets keep.
import type { ReactNode, RefObject } from 'react';

import type { Bootstrap, User } from '../../records/bootstrap';
import type { Node, NodeQueueEntry } from '../../records/network';
import type { DesktopVersion } from '../../shell/about';
import type { StoredDraftComposerProps } from '../composer/StoredDraftComposer';
import type { SendMode } from '../drafts/draft-model';
import type { WorkspacePalette } from '../palette/use-workspace-palette';
import type { FindBarProps } from '../find/FindBar';
import type { AttentionController, NodeNameOf, NodeProfile, RouteMode } from '../mounts/mount-props';
import type { ConversationItem } from '../records/conversation-items';
import type { NetworkActions } from '../requests/network-actions';
import type { NodeQueueState } from '../requests/use-node-queue';
import type { HistoryControl } from '../operations/history-control';
import type { HistoryActions } from '../history/use-history-actions';
import type { HistorySearchMatch } from '../search/history-search';
import type { TranscriptPaneProps } from '../transcript/TranscriptPane';
import type { WorkspaceDialogs } from '../operations/use-workspace-dialogs';
import type { WorkspaceScopes } from '../operations/workspace-scope';
import type { InspectorTab, WorkspaceView } from '../view/workspace-view';
import type { NoticeSetter } from '../requests/use-perform';

export interface WorkspaceModel {
  data: Bootstrap;
  user: User;
  refresh: () => Promise<unknown>;
  /** For the views that show devices and their state: the stream is connected, or still opening. */
  connected: boolean;
  /** The live stream's own mark: it said it is connected and has not failed since. */
  live: boolean;
  connectionError: string;
  scopes: WorkspaceScopes;

  items: ConversationItem[];
  selected: ConversationItem | undefined;
  selectedKey: string | null;
  view: WorkspaceView;
  narrow: boolean;
  drawerOpen: boolean;
  historyCollapsed: boolean;
  railOpen: boolean;
  workbenchAvailable: boolean;
  inspectorTab: InspectorTab;
  findBarOpen: boolean;
  renaming: string | null;
  attentionReturnKey: string | null;
  diagnosticsTarget: string | null;
  modelSetupPending: boolean;
  busy: boolean;
  error: string;
  notice: string;
  canWrite: boolean;

  peers: readonly Node[];
  nodeName: NodeNameOf;
  attention: AttentionController;
  desktopVersion: DesktopVersion;
  queue: NodeQueueState;
  dialogs: WorkspaceDialogs;
  networkActions: NetworkActions;
  /** The project the composer has chosen for a new conversation. */
  composerProjectID: string;
  /** The transcript's props, drawn by the chat area above the composer. */
  transcript: TranscriptPaneProps;
  /** What the history sidebar needs beyond the list and the selection. */
  history: {
    controlRef: RefObject<HistoryControl | null>;
    draftKeys: ReadonlySet<string>;
    queueEntries: readonly NodeQueueEntry[];
    openItem: (item: ConversationItem, match: HistorySearchMatch | null) => void;
    clearSearchMatch: () => void;
    searchTyped: (text: string) => void;
    actions: HistoryActions;
  };
  /** Registering a work folder, which becomes the composer's project. */
  folder: { register: (name: string, directory: string) => Promise<string | null>; chosen: (projectID: string) => void };
  /** The composer's props, drawn by the chat area. */
  composer: StoredDraftComposerProps;
  quoteReplacement: { failure: string; confirm: () => void; cancel: () => void } | null;
  palette: WorkspacePalette;
  /** Where new work goes: the new conversation's routing target. */
  routeTarget: { targetNodeID: string | null; targetMode: RouteMode; targetName: string };
  /** A node alone steps its mode; mode null (or no node) routes automatically. */
  routeToNode: (node: Node | null, mode?: RouteMode | null) => void;
  /** The find bar's props while it is open. */
  find: FindBarProps | null;
  setSendMode: (mode: SendMode) => void;
  /** Dialogs whose hooks own them (queue confirmation, device revoke). */
  ownDialogs: ReactNode;

  refs: {
    drawer: RefObject<HTMLElement | null>;
    opener: RefObject<HTMLButtonElement | null>;
    heading: RefObject<HTMLHeadingElement | null>;
    settings: RefObject<HTMLDivElement | null>;
  };

  showChat: () => void;
  setDrawerOpen: (open: boolean) => void;
  setHistoryCollapsed: (collapsed: boolean) => void;
  toggleRail: () => void;
  startRename: () => void;
  commitRename: (text: string) => void;
  cancelRename: () => void;
  rememberAttentionScroll: (offset: number) => void;
  setError: (text: string) => void;
  setNotice: NoticeSetter;
  saveProfile: (profile: NodeProfile) => Promise<boolean>;
  saveRemark: (nodeID: string, remark: string | null) => Promise<boolean>;
  modelConnectionsChanged: (modelID?: string) => void;
}
