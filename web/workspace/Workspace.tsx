// The main view once a user is signed in. It owns the state and the operations that hold the
// conversation list, the selected conversation, the composer and the dialogs together; the chrome
// components draw them and the parts it hosts receive the operations through one context.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { Bootstrap } from '../records/bootstrap';
import { useDesktopVersion } from '../shell/about';
import { apiRequest } from '../shell/api';
import { t } from '../shell/messages';
import { WorkspaceChrome } from './chrome/WorkspaceChrome';
import { useComposerApply } from './composer/use-composer-apply';
import { APPLY_FAILURE_TEXTS, type DraftPatch } from './drafts/draft-edits';
import { type ContextReference, type ConversationDraft, NEW_DRAFT_KEY, draftHasContent, draftsScopeKey } from './drafts/draft-model';
import { useDraftKeys } from './drafts/use-draft-keys';
import type { HistoryControl } from './history/HistoryPane';
import { useHistoryActions } from './history/use-history-actions';
import { modelGuide } from './pickers/model-guide';
import { useNewDraftRouting } from './pickers/use-new-draft-routing';
import { useComposerChoices } from './pickers/use-composer-choices';
import { useRouting } from './pickers/use-routing';
import { hasReadyPeer, trustedPeerNodes } from './records/conversation-filter';
import type { ConversationItem } from './records/conversation-items';
import { canWriteConversation, isConversationRejected } from './requests/conversation-access';
import { useSubsystemHooks, useTransferReset } from './mounts/use-subsystem-hooks';
import { useWorkspaceDialogs } from './operations/use-workspace-dialogs';
import { WRITE_TIMEOUT_MS } from './requests/send-message';
import { useSendMessage } from './requests/use-send-message';
import { useStopControl } from './requests/use-stop-control';
import { nodeNameOf } from './records/node-name';
import { usePerform } from './requests/use-perform';
import { useWorkspacePalette } from './palette/use-workspace-palette';
import { useFindBar } from './find/use-find-bar';
import { useFindShortcuts } from './find/use-find-shortcuts';
import { routeTargetOf } from './inspector/route-target';
import { conversationProjectID, registeredProject } from './records/review-project';
import { useConversationItems } from './records/use-conversation-items';
import { useSelection } from './operations/use-selection';
import { useBlankConversation } from './transcript/blank/use-blank-conversation';
import type { HistorySearchMatch } from './search/history-search';
import { useAttentionReturn } from './operations/use-attention-return';
import type { WorkspaceModel } from './chrome/workspace-model';
import { WorkspaceOperationsContext } from './operations/workspace-operations';
import { useWorkspaceOperations } from './operations/use-workspace-operations';
import { attentionControllerKey, identityScopeKey, onboardingScopeKey } from './operations/workspace-scope';
import { useNamingNetwork } from './records/naming-network';
import { useConversationDrafts } from './drafts/use-conversation-drafts';
import { useLayoutKeys, useWorkspaceLayout } from './layout/use-workspace-layout';
import { useWorkspaceView } from './operations/use-workspace-view';
import { useDeviceRequests } from './requests/use-device-requests';
import './workspace.css';

export interface WorkspaceProps {
  data: Bootstrap;
  refresh: () => Promise<unknown>;
  connected: boolean;
  connectionError: string;
}


export function Workspace({ data, refresh, connected, connectionError }: WorkspaceProps) {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const user = data.user;
  const localNodeID = data.network.local?.id;
  const gate = usePerform(refresh, mounted);
  const { perform, busy, error, notice, setError, setNotice, isLocked } = gate;
  const scopes = useMemo(
    () => ({
      identity: identityScopeKey(user.id, localNodeID),
      drafts: draftsScopeKey(localNodeID, user.id),
      onboarding: onboardingScopeKey(user.id, localNodeID),
      attention: attentionControllerKey(user.id, localNodeID),
    }),
    [user.id, localNodeID],
  );

  const items = useConversationItems(data);
  const vanished = useRef<() => void>(() => undefined);
  const selection = useSelection(items, () => vanished.current());
  const { selectedKey, selected, setSelectedKey, currentSelection } = selection;

  // Navigation and layout.
  const viewState = useWorkspaceView({ selected, perform });
  const { view, setView, showChat, setAttentionReturnKey, modelSetupReturn } = viewState;
  const layout = useWorkspaceLayout();
  const { setDrawerOpen, setHistoryCollapsed, narrow } = layout;
  const dialogs = useWorkspaceDialogs();
  const { setDialog } = dialogs;
  const { useAttention, useNodeActivity } = useSubsystemHooks();
  useTransferReset(scopes.identity);
  const [findBarOpen, setFindBarOpen] = useState(false);
  const [searchMatch, setSearchMatch] = useState<HistorySearchMatch | null>(null);
  const historyControl = useRef<HistoryControl | null>(null);
  const desktopVersion = useDesktopVersion();
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  // The attention controller opens its targets through the operations built further down.
  const openAttentionRef = useRef<(target: string, attentionItemKey?: string) => void>(() => undefined);
  const openAttention = useCallback((target: string, attentionItemKey?: string) => openAttentionRef.current(target, attentionItemKey), []);
  const attention = useAttention(scopes.attention, openAttention);
  const attentionReturn = useAttentionReturn(view, attention.snapshot != null, viewState.refs.settings);
  const activity = useNodeActivity(scopes.drafts, user.owner);

  const selectConversation = useCallback(
    (item: ConversationItem | null) => {
      setAttentionReturnKey(null);
      setFindBarOpen(false);
      setSearchMatch(null);
      setSelectedKey(item?.key ?? null);
      viewState.rename.cancel();
      showChat();
      setError('');
      setNotice('');
      setDrawerOpen(false);
    },
    [setAttentionReturnKey, setSelectedKey, viewState.rename, showChat, setError, setNotice, setDrawerOpen],
  );
  vanished.current = () => selectConversation(null);
  const selectKey = useCallback(
    (key: string) => {
      setSelectedKey(key);
      showChat();
    },
    [setSelectedKey, showChat],
  );

  const focusComposer = useCallback(() => {
    showChat();
    setDrawerOpen(false);
    requestAnimationFrame(() => textareaRef.current?.focus());
  }, [showChat, setDrawerOpen]);

  // Drafts; the composer subscribes to the shown one itself.
  const draftStore = useConversationDrafts(data, items, scopes.drafts, connected);
  const draftKey = selectedKey ?? NEW_DRAFT_KEY;

  const namingNetwork = useNamingNetwork(data.network);
  const nodeName = useMemo(() => nodeNameOf(namingNetwork), [namingNetwork]);
  const devices = useDeviceRequests({ owner: user.owner, localNodeID, gate, nodeName, items, selected });
  const { queue, queueEntry, networkActions } = devices;
  const { nodeQueue, pollNodeQueue } = queue;

  // Access and stop state of the selection.
  const canWrite = !selection.awaited && canWriteConversation({ selectedKey, subject: selected, user, queueEntry });
  const rejected = selected ? isConversationRejected(selected, queueEntry) : false;
  const stop = useStopControl({ subject: selected, user, busy, isLocked, perform, setError });
  const guideOf = (draft: ConversationDraft) =>
    modelGuide(
      { engine: data.engine, user, localNodeID, policyModel: data.executionPolicy.model, subject: selected, chosenModel: draftStore.choices.model },
      draft,
      canWrite,
    );

  const { sendMessage, sent } = useSendMessage({
    draftStore,
    draftKey,
    selected,
    selectedKey,
    user,
    localNodeID,
    executionPolicy: data.executionPolicy,
    stopPhase: stop.phase,
    canWrite,
    queueEntryState: queueEntry?.state,
    isLocked,
    perform,
    currentSelection,
    selectKey,
    pollNodeQueue,
    modelGuide: guideOf,
    openModelGuide: () => setDialog('model-guide'),
  });

  const composerApply = useComposerApply({
    draftStore,
    draftKey,
    selectedKey,
    canWrite,
    busy,
    isLocked,
    currentSelection,
    focusComposer,
    showChat,
    setNotice,
  });

  const { applyToComposer, quoteDiff, addReferenceToDraft } = composerApply;

  const peers = useMemo(() => trustedPeerNodes(data), [data]);
  const routing = useRouting({
    drafts: draftStore,
    network: data.network,
    owner: user.owner,
    selectedKey,
    isLocked,
    defaultProjectID: data.executionPolicy.projectID || String(data.projects[0]?.id ?? ''),
  });
  const editDraft = useCallback(
    (patch: DraftPatch) => {
      const refused = draftStore.editDraft(draftKey, draftKey === NEW_DRAFT_KEY ? routing.withTextSync(patch) : patch);
      if (refused) setNotice(t(APPLY_FAILURE_TEXTS['too-long'], { length: refused.length, limit: refused.limit }));
    },
    [draftStore, draftKey, setNotice, routing],
  );
  const removeReference = useCallback(
    (reference: ContextReference) => {
      const current = draftStore.readDraft(draftKey);
      draftStore.editDraft(draftKey, { references: (current.references ?? []).filter((entry) => entry.id !== reference.id) });
      focusComposer();
    },
    [draftStore, draftKey, focusComposer],
  );

  const workbenchAvailable = hasReadyPeer(peers) || user.owner || selectedKey !== null;
  useLayoutKeys(layout, view, workbenchAvailable);

  const operations = useWorkspaceOperations({
    perform,
    selectConversation,
    focusComposer,
    items,
    railState: layout.railState,
    navigation: { setView, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab: layout.setInspectorTab, setFindBarOpen, setRailState: layout.setRailState },
    setError,
    setNotice,
    currentSelection,
    setSelectedKey,
    headingRef: viewState.refs.heading,
    modelSetupReturn,
    applyToComposer,
    quoteDiff,
    addReference: addReferenceToDraft,
    networkActions,
    attentionReturn,
  });

  const openDiagnostics = useCallback(
    (nodeID: string | null) => {
      viewState.setDiagnosticsTarget(nodeID);
      operations.openSettingsView('diagnostics');
    },
    [operations, viewState],
  );

  openAttentionRef.current = (target, attentionItemKey) => {
    // A conversation opened from a notice is shown in the full list, scrolled into view.
    if (items.some((item) => item.key === target)) {
      historyControl.current?.clear();
      historyControl.current?.reveal(target);
    }
    operations.openAttentionTarget(target, attentionItemKey);
  };
  const historyActions = useHistoryActions({ data, busy, error, perform, selectConversation, currentSelection, setError, setNotice });
  const openFromHistory = useCallback(
    (item: ConversationItem, match: HistorySearchMatch | null) => {
      selectConversation(item);
      setSearchMatch(match);
    },
    [selectConversation],
  );
  const clearSearchMatch = useCallback(() => setSearchMatch(null), []);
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
    searchConversations: () => {
      showChat();
      setHistoryCollapsed(false);
      if (narrow) setDrawerOpen(true);
      requestAnimationFrame(() => {
        const box = document.querySelector<HTMLInputElement>('#conversation-history-sidebar input[type="search"]');
        box?.focus();
        box?.select();
      });
    },
    showConversation: () => {
      showChat();
      setDrawerOpen(false);
    },
  });
  const find = useFindBar(findBarOpen, selected);
  useFindShortcuts({
    open: operations.openFindBar,
    active: findBarOpen,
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
    connected,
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
  const composerChoices = useComposerChoices({
    data,
    peers,
    selected: selectedKey !== null,
    selection: selection.generation,
    canWrite,
    busy,
    drafts: draftStore,
    routing,
    guideOf,
    draftKey,
    editDraft,
    dialog: dialogs.dialog,
    setDialog,
    openFolder: () => setDialog('folder'),
    openModelSetup: operations.openModelSetup,
    manageModels: user.owner ? () => dialogs.setModelConnections({ onboarding: false }) : undefined,
    focusComposer,
    sendMessage,
  });

  const model: WorkspaceModel = {
    data,
    user,
    refresh,
    connected,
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
    findBarOpen,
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
    activity,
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
      sent,
      openDiagnostics,
      focusComposer,
      // The find bar's match while it is open, else the history search's.
      searchMatch: findBarOpen ? find.searchMatch : searchMatch && searchMatch.key === selectedKey ? searchMatch : null,
      findBarOpen,
      clearSearchMatch,
      blank,
      // Each request to show a hit counts up, so asking for the same hit again scrolls to it again.
      selectSearchMatch: (id: string) => setSearchMatch((current) => (current ? { ...current, id, revision: current.revision + 1 } : current)),
      stopControl: stop.control ? { confirming: stop.phase === 'confirming', stop: () => void stop.stop() } : undefined,
      navigateDiagnostics: (target, nodeID) => {
        if (target === 'queue') return setDialog('queue');
        if (target === 'diagnostics') viewState.setDiagnosticsTarget(nodeID ?? null);
        setView(target);
      },
    },
    folder: {
      register: async (name, directory) => {
        let id: string | null = null;
        const done = await perform(async () => {
          const reply = await apiRequest<{ id?: unknown }>('/projects', { name, directory, trusted: true }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
          id = typeof reply?.id === 'string' ? reply.id : null;
        });
        return done ? id : null;
      },
      chosen: (projectID) => draftStore.updateChoices({ projectID }),
    },
    history: {
      controlRef: historyControl,
      draftKeys,
      queueEntries: nodeQueue?.entries ?? [],
      openItem: openFromHistory,
      clearSearchMatch,
      actions: historyActions,
    },
    find: findBarOpen && selected
      ? { query: find.query, onQuery: find.setQuery, matches: find.matches, activeID: find.activeID, select: find.select, close: () => setFindBarOpen(false) }
      : null,
    composer: {
      drafts: draftStore,
      draftKey,
      policyLevel: data.executionPolicy.reasoningEffort ?? null,
      subject: selected,
      selected: selectedKey !== null,
      canWrite,
      rejected,
      busy,
      stopControl: stop.control,
      stopPhase: stop.phase,
      sendMode: draftStore.choices.sendMode,
      selection: selection.generation,
      modelGuideRequired: composerChoices.modelGuideRequired,
      choices: composerChoices.choices,
      targetChip: composerChoices.targetChip,
      modelNote: composerChoices.modelNote,
      saveFailed: draftStore.saveFailed,
      textareaRef,
      onEdit: editDraft,
      onChangeFiles: (update) => draftStore.updateFiles(draftKey, update),
      onSubmit: sendMessage,
      onStop: stop.stop,
      onRemoveReference: removeReference,
      completion: {
        scopeKey: scopes.drafts,
        owner: user.owner,
        peers,
        localNodeID,
        connected,
        project: changesProject ? { id: String(changesProject.id), name: String(changesProject.name ?? '') } : null,
        workbenchAvailable,
        addReference: addReferenceToDraft,
        setNotice,
        runSlashAction: (action) => {
          if (action === 'topology') operations.openInspectorTab('topology');
          else if (action === 'diff') operations.openInspectorTab('artifacts');
          else if (action === 'templates') setDialog('templates');
          else routing.setTargetMode(null);
        },
      },
    },
    quoteReplacement: composerApply.quoteReplacement,
    palette,
    routeTarget,
    routeToNode: routing.routeToNode,
    setSendMode: (sendMode) => draftStore.updateChoices({ sendMode }),
    ownDialogs: (
      <>
        {devices.dialogs}
        {historyActions.dialogs}
        {composerChoices.dialogs}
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
    setDiagnosticsTarget: viewState.setDiagnosticsTarget,
    rememberAttentionScroll: attentionReturn.rememberScroll,
    setError,
    setNotice,
    saveProfile: devices.saveProfile,
    saveRemark: devices.saveRemark,
    modelConnectionsChanged: (modelID) => {
      if (modelID && currentSelection() === null && !draftHasContent(draftStore.readDraft(NEW_DRAFT_KEY))) {
        draftStore.editDraft(NEW_DRAFT_KEY, { model: modelID, reasoningEffort: null });
      }
      void refresh().catch(() => undefined);
    },
  };

  return (
    <WorkspaceOperationsContext.Provider value={operations}>
      <WorkspaceChrome model={model} />
    </WorkspaceOperationsContext.Provider>
  );
}
