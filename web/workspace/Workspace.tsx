// The main view once a user is signed in. It owns the state and the operations that hold the
// conversation list, the selected conversation, the composer and the dialogs together; the chrome
// components draw them and the parts it hosts receive the operations through one context.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import type { Bootstrap } from '../records/bootstrap';
import { useDesktopVersion } from '../shell/about';
import { apiRequest } from '../shell/api';
import { apiPath } from '../shell/api-path';
import { t } from '../shell/messages';
import { playEntrance, runViewTransition } from '../shell/view-transition';
import { WorkspaceChrome } from './chrome/WorkspaceChrome';
import { useComposerApply } from './composer/use-composer-apply';
import { isValidConversationTitle } from './records/conversation-title';
import { APPLY_FAILURE_TEXTS, type DraftPatch } from './drafts/draft-edits';
import { type ContextReference, type ConversationDraft, NEW_DRAFT_KEY, draftHasContent, draftsScopeKey } from './drafts/draft-model';
import { useDraftKeys } from './drafts/use-draft-keys';
import { useDraftStore } from './drafts/use-draft-store';
import type { HistoryControl } from './history/HistoryPane';
import { useHistoryActions } from './history/use-history-actions';
import { modelGuide } from './pickers/model-guide';
import { useNewDraftRouting } from './pickers/use-new-draft-routing';
import { useComposerChoices } from './pickers/use-composer-choices';
import { useRouting } from './pickers/use-routing';
import { hasReadyPeer, trustedPeerNodes } from './records/conversation-filter';
import type { ConversationItem } from './records/conversation-items';
import { canWriteConversation, isConversationRejected } from './requests/conversation-access';
import { createNetworkActions } from './requests/network-actions';
import { queueEntryConversation } from './requests/node-queue';
import { useSubsystemHooks, useTransferReset } from './mounts/use-subsystem-hooks';
import { useWorkspaceDialogs } from './operations/use-workspace-dialogs';
import { useQueueConfirmation } from './requests/QueueConfirmationDialog';
import { useRevokeTrustDialog } from './requests/RevokeTrustDialog';
import { WRITE_TIMEOUT_MS } from './requests/send-message';
import { useNodeQueue } from './requests/use-node-queue';
import { useSendMessage } from './requests/use-send-message';
import { useStopControl } from './requests/use-stop-control';
import { nodeNameOf } from './records/node-name';
import { usePerform } from './requests/use-perform';
import { useNarrowDrawer } from './layout/use-narrow-drawer';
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
import { isOverlayOpen, layoutKeyAction } from './layout/workspace-keys';
import type { WorkspaceModel } from './chrome/workspace-model';
import { WorkspaceOperationsContext } from './operations/workspace-operations';
import { type RailState, useWorkspaceOperations } from './operations/use-workspace-operations';
import { attentionControllerKey, identityScopeKey, onboardingScopeKey } from './operations/workspace-scope';
import { type InspectorTab, type WorkspaceView } from './view/workspace-view';
import { useNamingNetwork } from './records/naming-network';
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
  const liveKeys = useMemo(() => {
    const keys = new Set(items.map((item) => item.key));
    for (const entry of data.conversationTrash ?? []) {
      const key = (entry as { key?: unknown }).key;
      if (typeof key === 'string') keys.add(key);
    }
    return keys;
  }, [items, data.conversationTrash]);

  // Navigation and layout.
  const [view, setView] = useState<WorkspaceView>('chat');
  const dialogs = useWorkspaceDialogs();
  const { setDialog } = dialogs;
  const { useAttention, useNodeActivity } = useSubsystemHooks();
  useTransferReset(scopes.identity);
  const [diagnosticsTarget, setDiagnosticsTarget] = useState<string | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [historyCollapsed, setHistoryCollapsed] = useState(false);
  const [railState, setRailState] = useState<RailState>('auto');
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>('topology');
  const [renaming, setRenaming] = useState<string | null>(null);
  const [attentionReturnKey, setAttentionReturnKey] = useState<string | null>(null);
  const [findBarOpen, setFindBarOpen] = useState(false);
  const [searchMatch, setSearchMatch] = useState<HistorySearchMatch | null>(null);
  const historyControl = useRef<HistoryControl | null>(null);
  // The conversation the user left to set up a model ("new" for the new conversation).
  const modelSetupReturn = useRef<string | null>(null);
  const desktopVersion = useDesktopVersion();
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const drawerRef = useRef<HTMLElement>(null);
  const openerRef = useRef<HTMLButtonElement>(null);
  const headingRef = useRef<HTMLHeadingElement>(null);
  const settingsRef = useRef<HTMLDivElement>(null);
  // The attention controller opens its targets through the operations built further down.
  const openAttentionRef = useRef<(target: string, attentionItemKey?: string) => void>(() => undefined);
  const openAttention = useCallback((target: string, attentionItemKey?: string) => openAttentionRef.current(target, attentionItemKey), []);
  const attention = useAttention(scopes.attention, openAttention);
  const attentionReturn = useAttentionReturn(view, attention.snapshot != null, settingsRef);
  const activity = useNodeActivity(scopes.drafts, user.owner);

  const showChat = useCallback(() => {
    modelSetupReturn.current = null;
    setView('chat');
  }, []);

  const vanished = useRef<() => void>(() => undefined);
  const selection = useSelection(items, () => vanished.current());
  const { selectedKey, selected, setSelectedKey, currentSelection } = selection;
  const selectConversation = useCallback(
    (item: ConversationItem | null) => {
      setAttentionReturnKey(null);
      setFindBarOpen(false);
      setSearchMatch(null);
      setSelectedKey(item?.key ?? null);
      setRenaming(null);
      showChat();
      setError('');
      setNotice('');
      setDrawerOpen(false);
    },
    [setSelectedKey, showChat, setError, setNotice],
  );
  vanished.current = () => selectConversation(null);
  const selectKey = useCallback(
    (key: string) => {
      setSelectedKey(key);
      showChat();
    },
    [setSelectedKey, showChat],
  );

  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  const narrow = useNarrowDrawer(drawerOpen, closeDrawer, drawerRef, openerRef);

  const focusComposer = useCallback(() => {
    showChat();
    setDrawerOpen(false);
    requestAnimationFrame(() => textareaRef.current?.focus());
  }, [showChat]);

  // Drafts; the composer subscribes to the shown one itself.
  const draftStore = useDraftStore({
    scopeKey: scopes.drafts,
    serviceCopy: data.conversationDrafts,
    seed: {
      policyProjectID: data.executionPolicy.projectID ?? null,
      projectIDs: data.projects.map((project) => String((project as { id?: unknown }).id ?? '')).filter(Boolean),
      defaultModel: data.defaultModel,
    },
    liveKeys,
    connected,
  });
  const draftKey = selectedKey ?? NEW_DRAFT_KEY;

  // Node queue (owner only).
  const queue = useNodeQueue({ owner: user.owner, localNodeID, api: apiRequest, perform });
  const { nodeQueue, pollNodeQueue } = queue;
  const queueEntry = useMemo(
    () => (nodeQueue && selected ? nodeQueue.entries.find((entry) => queueEntryConversation(entry, items)?.key === selected.key) : undefined),
    [nodeQueue, selected, items],
  );
  const namingNetwork = useNamingNetwork(data.network);
  const nodeName = useMemo(() => nodeNameOf(namingNetwork), [namingNetwork]);

  const clearError = useCallback(() => setError(''), [setError]);
  const { confirmQueue, dialog: queueConfirmationDialog } = useQueueConfirmation();
  const { onRevokeTrust, dialog: revokeTrustDialog } = useRevokeTrustDialog({ api: apiRequest, perform, busy, error, nodeName, clearError });
  const networkActions = useMemo(
    () => createNetworkActions(apiRequest, perform, confirmQueue, (text) => t(text), onRevokeTrust),
    [perform, confirmQueue, onRevokeTrust],
  );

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

  const { sendMessage } = useSendMessage({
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

  // Layout keys.
  const workbenchAvailable = hasReadyPeer(peers) || user.owner || selectedKey !== null;
  const toggleRail = useCallback(
    () => runViewTransition(() => setRailState((state) => (state === 'open' ? 'closed' : 'open')), 'rail'),
    [],
  );
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = layoutKeyAction(event, { narrow, overlayOpen: isOverlayOpen, view, workbenchAvailable });
      if (!action) return;
      event.preventDefault();
      if (action === 'toggle-history') setHistoryCollapsed((collapsed) => !collapsed);
      else toggleRail();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [narrow, view, workbenchAvailable, toggleRail]);

  // Changing the conversation or the view closes the editor; leaving the chat for a view other
  // than the attention view forgets the attention return.
  useEffect(() => setRenaming(null), [selectedKey, view]);
  useEffect(() => {
    if (view !== 'chat' && view !== 'attention') setAttentionReturnKey(null);
  }, [view]);

  // Each settings view enters with a short rise, cancelled when the view changes again.
  useLayoutEffect(() => {
    if (view === 'chat') return undefined;
    const animation = playEntrance(
      settingsRef.current,
      [{ opacity: 0.52, transform: 'translateY(4px)' }, { opacity: 1, transform: 'none' }],
      { id: 'settings-view-switch', duration: 170 },
    );
    return () => animation?.cancel();
  }, [view]);

  const commitRename = useCallback(
    (text: string) => {
      setRenaming(null);
      if (!selected) return;
      const title = text.trim();
      if (title === '' || title === selected.title || !isValidConversationTitle(title)) return;
      void perform(() => apiRequest('/ui/conversation', { key: selected.key, title }, { timeoutMilliseconds: WRITE_TIMEOUT_MS }));
    },
    [selected, perform],
  );

  const operations = useWorkspaceOperations({
    perform,
    selectConversation,
    focusComposer,
    items,
    railState,
    navigation: { setView, setDialog, setDrawerOpen, setAttentionReturnKey, setInspectorTab, setFindBarOpen, setRailState },
    setError,
    setNotice,
    currentSelection,
    setSelectedKey,
    headingRef,
    modelSetupReturn,
    applyToComposer,
    quoteDiff,
    addReference: addReferenceToDraft,
    networkActions,
    attentionReturn,
  });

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
    openDiagnostics: () => {
      setDiagnosticsTarget(null);
      operations.openSettingsView('diagnostics');
    },
    searchConversations: () => {
      showChat();
      setHistoryCollapsed(false);
      if (narrow) setDrawerOpen(true);
      requestAnimationFrame(() => document.querySelector<HTMLInputElement>('#conversation-history-sidebar input[type="search"]')?.focus());
    },
    showChat,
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
    drawerOpen,
    historyCollapsed,
    railOpen: view === 'chat' && workbenchAvailable && railState === 'open',
    workbenchAvailable,
    inspectorTab,
    findBarOpen,
    renaming,
    attentionReturnKey,
    diagnosticsTarget,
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
      source: selected?.incoming ? nodeName(selected.sourceNodeID ?? '') : t('你'),
      focusComposer,
      // The find bar's match while it is open, else the history search's.
      searchMatch: findBarOpen ? find.searchMatch : searchMatch && searchMatch.key === selectedKey ? searchMatch : null,
      findBarOpen,
      clearSearchMatch,
      blank,
      selectSearchMatch: (id: string) => setSearchMatch((current) => (current ? { ...current, id, revision: Date.now() } : current)),
      stopControl: stop.control ? { confirming: stop.phase === 'confirming', stop: () => void stop.stop() } : undefined,
      navigateDiagnostics: (target, nodeID) => {
        if (target === 'queue') return setDialog('queue');
        if (target === 'diagnostics') setDiagnosticsTarget(nodeID ?? null);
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
        {queueConfirmationDialog}
        {revokeTrustDialog}
        {historyActions.dialogs}
        {composerChoices.dialogs}
      </>
    ),
    refs: { drawer: drawerRef, opener: openerRef, heading: headingRef, settings: settingsRef },
    showChat,
    setDrawerOpen,
    setHistoryCollapsed,
    toggleRail,
    startRename: () => selected && setRenaming(selected.title),
    commitRename,
    cancelRename: () => setRenaming(null),
    setDiagnosticsTarget,
    rememberAttentionScroll: attentionReturn.rememberScroll,
    setError,
    setNotice,
    saveProfile: (profile) => perform(() => apiRequest('/network/profile', profile, { timeoutMilliseconds: WRITE_TIMEOUT_MS })),
    saveRemark: (nodeID, remark) =>
      perform(() => apiRequest(apiPath`/network/nodes/${nodeID}/remark`, { remark }, { timeoutMilliseconds: WRITE_TIMEOUT_MS })),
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
