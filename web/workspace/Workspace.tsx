// The main view once a user is signed in. It owns the state and the operations that hold the
// conversation list, the selected conversation, the composer and the dialogs together; the chrome
// components draw them and the parts it hosts receive the operations through one context.
import { useCallback, useMemo, useRef } from 'react';

import type { Bootstrap } from '../records/bootstrap';
import { useDesktopVersion } from '../shell/about';
import { WorkspaceChrome } from './chrome/WorkspaceChrome';
import type { WorkspaceModel } from './chrome/workspace-model';
import { useComposerWrites } from './composer/use-composer-writes';
import { useConversationComposer } from './composer/use-conversation-composer';
import { useConversationDrafts } from './drafts/use-conversation-drafts';
import { useDraftKeys } from './drafts/use-draft-keys';
import { useFindBar } from './find/use-find-bar';
import { useFindShortcuts } from './find/use-find-shortcuts';
import { useHistoryActions } from './history/use-history-actions';
import { routeTargetOf } from './inspector/route-target';
import { useLayoutKeys } from './layout/use-workspace-layout';
import { NodeActivityScope } from './mounts/node-activity';
import { useSubsystemHooks, useTransferReset } from './mounts/use-subsystem-hooks';
import { shownSearchMatch } from './operations/search-focus';
import { useAttentionReturn } from './operations/use-attention-return';
import { useWorkspaceNavigation } from './operations/use-workspace-navigation';
import { useWorkspaceOperations } from './operations/use-workspace-operations';
import { WorkspaceOperationsContext } from './operations/workspace-operations';
import { useWorkspaceScopes } from './operations/workspace-scope';
import { useWorkspacePalette } from './palette/use-workspace-palette';
import { useNewDraftRouting } from './pickers/use-new-draft-routing';
import { hasReadyPeer, trustedPeerNodes } from './records/conversation-filter';
import { useConversationItems } from './records/use-conversation-items';
import { nodeNameOf } from './records/node-name';
import { useNamingNetwork } from './records/naming-network';
import { conversationProjectID, registeredProject } from './records/review-project';
import { canWriteConversation, isConversationRejected } from './requests/conversation-access';
import { registerFolder } from './requests/register-folder';
import { useDeviceRequests } from './requests/use-device-requests';
import { usePerform } from './requests/use-perform';
import { useBlankConversation } from './transcript/blank/use-blank-conversation';
import './workspace.css';

export interface WorkspaceProps {
  data: Bootstrap;
  refresh: () => Promise<unknown>;
  /** The live event stream said it is connected (and has not failed since). */
  connected: boolean;
  /** The stream has not answered yet: the views hold a neutral look instead of "reconnecting". */
  linkOpening?: boolean;
  connectionError: string;
}
export function Workspace({ data, refresh, connected, linkOpening = false, connectionError }: WorkspaceProps) {
  // The views of devices and their state treat an opening stream as up, so the first frames do
  // not show this device offline; what acts on the mark (the transcript's dispatch status, the
  // drafts' resend) reads the stream's own.
  const looksConnected = connected || linkOpening;
  const user = data.user;
  const localNodeID = data.network.local?.id;
  const gate = usePerform(refresh);
  const { perform, busy, error, notice, setError, setNotice } = gate;
  const scopes = useWorkspaceScopes(user.id, localNodeID);

  const items = useConversationItems(data);
  const nav = useWorkspaceNavigation(items, gate);
  const { selection, layout, dialogs, search } = nav;
  const { selectedKey, selected, currentSelection } = selection;
  const viewState = nav.view;
  const { view, showChat, modelSetupReturn } = viewState;
  const { setDrawerOpen, setHistoryCollapsed, narrow } = layout;
  const { setDialog } = dialogs;
  const { useAttention } = useSubsystemHooks();
  useTransferReset(scopes.identity);
  const desktopVersion = useDesktopVersion();
  // The attention controller opens its targets through the operations built further down.
  const openAttentionRef = useRef<(target: string, attentionItemKey?: string) => void>(() => undefined);
  const openAttention = useCallback((target: string, attentionItemKey?: string) => openAttentionRef.current(target, attentionItemKey), []);
  const attention = useAttention(scopes.attention, openAttention);
  const attentionReturn = useAttentionReturn(view, attention.snapshot != null, viewState.refs.settings);

  // Drafts; the composer subscribes to the shown one itself.
  const draftStore = useConversationDrafts(data, items, scopes.drafts, connected);
  const namingNetwork = useNamingNetwork(data.network);
  const nodeName = useMemo(() => nodeNameOf(namingNetwork), [namingNetwork]);
  const devices = useDeviceRequests({ owner: user.owner, localNodeID, gate, nodeName, items, selected });
  const { queue, queueEntry, networkActions } = devices;
  const { nodeQueue, pollNodeQueue } = queue;

  // What the selection allows.
  const canWrite = !selection.awaited && canWriteConversation({ selectedKey, subject: selected, user, queueEntry });
  const rejected = selected ? isConversationRejected(selected, queueEntry) : false;
  const writes = useComposerWrites({ data, drafts: draftStore, nav, gate, canWrite });
  const { apply: composerApply, routing } = writes;
  const { applyToComposer, quoteDiff, addReferenceToDraft } = composerApply;

  const peers = useMemo(() => trustedPeerNodes(data), [data]);
  const workbenchAvailable = hasReadyPeer(peers) || user.owner || selectedKey !== null;
  useLayoutKeys(layout, view, workbenchAvailable);

  const operations = useWorkspaceOperations({
    nav,
    gate,
    items,
    composer: { applyToComposer, quoteDiff, addReference: addReferenceToDraft },
    networkActions,
    attentionReturn,
    history: nav.history,
  });
  const { openDiagnostics } = operations;
  openAttentionRef.current = operations.openAttentionTarget;
  const historyActions = useHistoryActions({ data, busy, error, perform, selectConversation: nav.selectConversation, currentSelection, setError, setNotice });
  const draftKeys = useDraftKeys(draftStore, items);

  const changesProject = user.owner ? registeredProject(data.projects, conversationProjectID(selected, draftStore.choices.projectID)) : undefined;
  const palette = useWorkspacePalette({
    operations,
    canWrite,
    selected,
    items,
    readDrafts: draftStore.readDrafts,
    openProjectChanges: changesProject ? () => dialogs.setProjectChanges(changesProject) : null,
    openExport: () => setDialog('export'),
    openDiagnostics: () => openDiagnostics(null),
    searchConversations: nav.focusConversationSearch,
    showConversation: nav.showConversation,
  });
  const find = useFindBar(search.findBarOpen, selected);
  useFindShortcuts({
    open: operations.openFindBar,
    active: search.findBarOpen,
    matches: find.matches,
    activeID: find.activeID,
    select: find.select,
    enabled: view === 'chat' && selected !== undefined,
    blocked: palette.open,
  });

  // Read by subscription: the start page and the inspector follow the routing, not every key.
  const routeTarget = routeTargetOf(useNewDraftRouting(draftStore), nodeName);
  const blank = useBlankConversation({
    data,
    connected: looksConnected,
    disabled: busy || !canWrite,
    onboardingScope: scopes.onboarding,
    peers,
    drafts: draftStore,
    routeTarget,
    routeToNode: routing.routeToNode,
    dialogs,
    applyToComposer,
    setNotice,
    manageDevices: () => operations.openSettingsView('network'),
  });
  const composer = useConversationComposer({
    data,
    drafts: draftStore,
    writes,
    nav,
    gate,
    access: { canWrite, rejected, queueEntryState: queueEntry?.state },
    operations,
    surroundings: {
      connected: looksConnected,
      peers,
      scopeKey: scopes.drafts,
      project: changesProject ? { id: String(changesProject.id), name: String(changesProject.name ?? '') } : null,
      workbenchAvailable,
      pollNodeQueue,
    },
  });
  const { stop } = composer;

  const model: WorkspaceModel = {
    data,
    user,
    refresh,
    connected: looksConnected,
    live: connected,
    connectionError,
    scopes,
    items,
    selected,
    selectedKey,
    view,
    narrow,
    drawerOpen: layout.drawerOpen,
    historyCollapsed: layout.historyCollapsed,
    railOpen: view === 'chat' && workbenchAvailable && layout.railState === 'open',
    workbenchAvailable,
    inspectorTab: layout.inspectorTab,
    findBarOpen: search.findBarOpen,
    renaming: viewState.rename.renaming,
    attentionReturnKey: viewState.attentionReturnKey,
    diagnosticsTarget: viewState.diagnosticsTarget,
    modelSetupPending: modelSetupReturn.current !== null,
    busy,
    error,
    notice,
    canWrite,
    peers,
    nodeName,
    attention,
    desktopVersion,
    queue,
    dialogs,
    networkActions,
    composerProjectID: draftStore.choices.projectID,
    transcript: {
      data,
      item: selected,
      selectedKey,
      view,
      busy,
      perform,
      canWrite,
      rejected,
      connected: connected && connectionError === '',
      nodeName,
      queueEntry,
      queueConfirmed: queue.nodeQueueError === '',
      sent: composer.sent,
      openDiagnostics,
      focusComposer: nav.focusComposer,
      searchMatch: shownSearchMatch(search, find.searchMatch, selectedKey),
      findBarOpen: search.findBarOpen,
      clearSearchMatch: search.clearMatch,
      blank,
      selectSearchMatch: search.askHit,
      stopControl: stop.control ? { confirming: stop.phase === 'confirming', stop: () => void stop.stop() } : undefined,
      navigateDiagnostics: operations.navigateDiagnostics,
    },
    folder: {
      register: (name, directory) => registerFolder(perform, name, directory),
      chosen: (projectID) => draftStore.updateChoices({ projectID }),
    },
    history: {
      controlRef: nav.history,
      draftKeys,
      queueEntries: nodeQueue?.entries ?? [],
      openItem: nav.openFromHistory,
      clearSearchMatch: search.clearMatch,
      searchTyped: search.historyTyped,
      actions: historyActions,
    },
    find: search.findBarOpen && selected
      ? { query: find.query, onQuery: find.setQuery, matches: find.matches, activeID: find.activeID, select: find.select, close: search.closeFind }
      : null,
    composer: composer.props,
    quoteReplacement: composerApply.quoteReplacement,
    palette,
    routeTarget,
    routeToNode: routing.routeToNode,
    setSendMode: (sendMode) => draftStore.updateChoices({ sendMode }),
    ownDialogs: (
      <>
        {devices.dialogs}
        {historyActions.dialogs}
        {composer.dialogs}
      </>
    ),
    refs: { ...layout.refs, ...viewState.refs },
    showChat,
    setDrawerOpen,
    setHistoryCollapsed,
    toggleRail: layout.toggleRail,
    startRename: viewState.rename.start,
    commitRename: viewState.rename.commit,
    cancelRename: viewState.rename.cancel,
    rememberAttentionScroll: attentionReturn.rememberScroll,
    setError,
    setNotice,
    saveProfile: devices.saveProfile,
    saveRemark: devices.saveRemark,
    modelConnectionsChanged: (modelID) => {
      writes.offerConnectedModel(modelID);
      void refresh().catch(() => undefined);
    },
  };

  return (
    <NodeActivityScope identity={scopes.drafts} enabled={user.owner}>
      <WorkspaceOperationsContext.Provider value={operations}>
        <WorkspaceChrome model={model} />
      </WorkspaceOperationsContext.Provider>
    </NodeActivityScope>
  );
}
