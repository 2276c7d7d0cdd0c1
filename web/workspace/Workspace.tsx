// The main view once a user is signed in: the conversation list, the selected conversation with its
// composer, the busy gate every write passes through, and the layout keys.
import { Menu, PanelRight, Plus } from 'lucide-react';
import { type FormEvent, useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { AboutDialog, SidebarVersion, useDesktopVersion } from '../shell/about';
import { apiRequest } from '../shell/api';
import { t, translateServiceText } from '../shell/messages';
import type { Bootstrap } from '../records/bootstrap';
import { nodeNameOf } from './node-name';
import { Composer } from './composer/Composer';
import { attachmentsReady } from './drafts/attachment-descriptor';
import { draftLength } from './drafts/draft-edits';
import { type ContextReference, NEW_DRAFT_KEY, draftsScopeKey } from './drafts/draft-model';
import { useDraftStore } from './drafts/use-draft-store';
import { hasReadyPeer, trustedPeerNodes } from './records/conversation-filter';
import { type ConversationItem, buildConversationItems } from './records/conversation-items';
import { canWriteConversation, isConversationRejected } from './requests/conversation-access';
import { createNetworkActions } from './requests/network-actions';
import { pendingQueueCount, queueEntryConversation } from './requests/node-queue';
import { NodeQueueDialog } from './requests/NodeQueueDialog';
import { NodeQueueRail, type NodeQueueRailProps } from './requests/NodeQueueRail';
import { useQueueConfirmation } from './requests/QueueConfirmationDialog';
import { QueueEntryRejectionDialog } from './requests/QueueEntryRejectionDialog';
import { useRevokeTrustDialog } from './requests/RevokeTrustDialog';
import { useNodeQueue } from './requests/use-node-queue';
import { deliverMessage, sendAllowed } from './requests/send-message';
import {
  STOP_CONFIRMATION_TIMEOUT_MS,
  STOP_UNCONFIRMED_TEXT,
  type StopState,
  stopControl as stopControlOf,
  stopPhase as stopPhaseOf,
} from './requests/stop-control';
import { ConversationMessages } from './ConversationMessages';
import { HistoryList } from './HistoryList';
import { InlineTitleEditor } from './InlineTitleEditor';
import { isValidConversationTitle } from './conversation-title';
import { usePerform } from './use-perform';
import { useNarrowDrawer } from './use-narrow-drawer';
import { isOverlayOpen, layoutKeyAction } from './workspace-keys';
import './workspace.css';

export interface WorkspaceProps {
  data: Bootstrap;
  refresh: () => Promise<unknown>;
  connected: boolean;
  connectionError: string;
}

type RailState = 'auto' | 'open' | 'closed';
// The one dialog of the dialog slot. "queue" is opened by the pages that link to the queue (the
// connection diagnostics) through `openDialog`.
type WorkspaceDialog = 'queue';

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
  const { perform, busy, error, notice, setError, setNotice } = gate;

  const items = useMemo(
    () => buildConversationItems(data),
    // Rebuilt only when one of its inputs changes, not on every snapshot.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [data.tasks, data.workflows, localNodeID, data.network.remoteTasks, data.network.brainTasks, data.conversationPreferences],
  );
  const liveKeys = useMemo(() => {
    const keys = new Set(items.map((item) => item.key));
    for (const entry of data.conversationTrash ?? []) {
      const key = (entry as { key?: unknown }).key;
      if (typeof key === 'string') keys.add(key);
    }
    return keys;
  }, [items, data.conversationTrash]);

  // Selection, with a synchronous mirror for replies that arrive after the user moved on.
  const [selectedKey, setSelectedKeyState] = useState<string | null>(null);
  const selectionMirror = useRef<string | null>(null);
  const lastPresentKey = useRef<string | null>(null);
  const [view, setView] = useState<string>('chat');
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [historyCollapsed, setHistoryCollapsed] = useState(false);
  const [railState, setRailState] = useState<RailState>('auto');
  const [renaming, setRenaming] = useState<string | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [dialog, setDialog] = useState<WorkspaceDialog | null>(null);
  const openDialog = useCallback((next: WorkspaceDialog) => setDialog(next), []);
  const desktopVersion = useDesktopVersion();
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const drawerRef = useRef<HTMLElement>(null);
  const openerRef = useRef<HTMLButtonElement>(null);

  const selected: ConversationItem | undefined = items.find((item) => item.key === selectedKey);
  const selectConversation = useCallback(
    (item: ConversationItem | null) => {
      selectionMirror.current = item?.key ?? null;
      setSelectedKeyState(item?.key ?? null);
      setRenaming(null);
      setView('chat');
      setError('');
      setNotice('');
      setDrawerOpen(false);
    },
    [setError, setNotice],
  );
  const selectKey = useCallback(
    (key: string) => {
      selectionMirror.current = key;
      setSelectedKeyState(key);
      setView('chat');
    },
    [],
  );

  useEffect(() => {
    if (selected) lastPresentKey.current = selected.key;
    else if (selectedKey !== null && lastPresentKey.current === selectedKey) selectConversation(null);
  }, [selected, selectedKey, selectConversation]);

  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  const narrow = useNarrowDrawer(drawerOpen, closeDrawer, drawerRef, openerRef);

  const focusComposer = useCallback(() => {
    setView('chat');
    setDrawerOpen(false);
    requestAnimationFrame(() => textareaRef.current?.focus());
  }, []);

  // Drafts.
  const draftStore = useDraftStore({
    scopeKey: draftsScopeKey(localNodeID, user.id),
    serviceCopy: data.conversationDrafts,
    seed: {
      policyProjectID: (data.executionPolicy as { projectID?: string | null }).projectID ?? null,
      projectIDs: data.projects.map((project) => String((project as { id?: unknown }).id ?? '')).filter(Boolean),
      defaultModel: data.defaultModel,
    },
    liveKeys,
    connected,
  });
  const draftKey = selectedKey ?? NEW_DRAFT_KEY;
  const draft = draftStore.drafts[draftKey] ?? draftStore.readDraft(draftKey);

  // Node queue (owner only).
  const queue = useNodeQueue({ owner: user.owner, localNodeID, api: apiRequest, perform });
  const { nodeQueue, nodeQueueError, pendingQueueOperation, pollNodeQueue, rejectingEntry, setRejectingEntry } = queue;
  const queueEntry = useMemo(
    () => (nodeQueue && selected ? nodeQueue.entries.find((entry) => queueEntryConversation(entry, items)?.key === selected.key) : undefined),
    [nodeQueue, selected, items],
  );
  const nodeName = useMemo(() => nodeNameOf(data.network), [data.network]);

  // Queue confirmation of a crowded device.
  const { confirmQueue, dialog: queueConfirmationDialog } = useQueueConfirmation();
  const { onRevokeTrust, dialog: revokeTrustDialog } = useRevokeTrustDialog({ api: apiRequest, perform, busy, error, nodeName });
  // Handed to the devices page once it is mounted here.
  const networkActions = useMemo(
    () => createNetworkActions(apiRequest, perform, confirmQueue, (text) => t(text), onRevokeTrust),
    [perform, confirmQueue, onRevokeTrust],
  );
  void networkActions;
  void openDialog;

  // Access and stop state of the selection.
  const awaited = selectedKey !== null && !selected;
  const canWrite = !awaited && canWriteConversation({ selectedKey, subject: selected, user, queueEntry });
  const rejected = selected ? isConversationRejected(selected, queueEntry) : false;
  const control = stopControlOf(selected, user);
  const [stopState, setStopState] = useState<StopState | null>(null);
  const phase = stopPhaseOf(control, stopState);
  useEffect(() => {
    if (!control || control.confirming || control.blocked || busy || stopState?.key !== control.key || stopState.phase !== 'confirming') {
      return undefined;
    }
    const key = control.key;
    const timer = setTimeout(() => {
      setStopState((current) => (current?.key === key ? { key, phase: 'retry' } : current));
      setError(t(STOP_UNCONFIRMED_TEXT));
    }, STOP_CONFIRMATION_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [control?.key, control?.confirming, control?.blocked, busy, stopState, setError]);

  const stopConversation = useCallback(async () => {
    if (!control || phase === 'waiting' || phase === 'confirming' || gate.isLocked()) return;
    const key = control.key;
    setStopState({ key, phase: 'sending' });
    const ok = await perform(() => apiRequest(control.path, control.body, { timeoutMilliseconds: 15_000 }));
    setStopState((current) => (current?.key === key ? { key, phase: ok ? 'confirming' : 'retry' } : current));
  }, [control, phase, gate, perform]);

  const workflowFollow = useRef(0);
  const sendMessage = useCallback(
    async (event?: FormEvent) => {
      event?.preventDefault();
      const current = draftStore.readDraft(draftKey);
      const needsReady = !selected || Boolean(selected.workflow);
      const allowed = sendAllowed({
        textBlank: current.text.trim() === '',
        busy: gate.isLocked(),
        stopPhase: phase,
        canWrite,
        overLimit: draftLength(current, selectedKey !== null).overLimit,
        needsReadyAttachments: needsReady,
        attachmentsReady: attachmentsReady(current.files),
      });
      if (!allowed) return;
      const approvalMode =
        draftStore.choices.approvalChoice === 'default'
          ? String((data.executionPolicy as { approvalMode?: string }).approvalMode ?? 'ask')
          : draftStore.choices.approvalChoice;
      const target = current.routing.kind === 'workflow' ? current.routing.target : ({ mode: 'automatic' } as const);
      await perform(() =>
        deliverMessage(
          { api: apiRequest, translate: (text) => t(text) },
          {
            draftKey,
            subject: selected,
            user,
            localNodeID,
            choices: {
              projectID: draftStore.choices.projectID,
              model: draftStore.choices.model,
              reasoningEffort: draftStore.choices.reasoningEffort,
              approvalMode,
              criteria: draftStore.choices.criteria,
              target,
            },
            queueEntryState: queueEntry?.state,
            readDraft: () => draftStore.readDraft(draftKey),
            storeDraft: (next) => draftStore.storeDraft(draftKey, next),
            resetDraftAfterSend: draftStore.resetAfterSend,
            clearComposedParts: draftStore.clearComposedParts,
            currentSelection: () => selectionMirror.current,
            selectConversation: selectKey,
            followLatest: () => {
              workflowFollow.current += 1;
            },
            pollNodeQueue,
          },
        ),
      );
    },
    [draftStore, draftKey, selected, selectedKey, gate, phase, canWrite, data.executionPolicy, perform, user, localNodeID, queueEntry, selectKey, pollNodeQueue],
  );

  const removeReference = (reference: ContextReference) => {
    draftStore.editDraft(draftKey, { references: (draft.references ?? []).filter((entry) => entry.id !== reference.id) });
    focusComposer();
  };

  // Layout keys.
  const peers = useMemo(() => trustedPeerNodes(data), [data]);
  const workbenchAvailable = hasReadyPeer(peers) || user.owner || selectedKey !== null;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = layoutKeyAction(event, { narrow, overlayOpen: isOverlayOpen(), view, workbenchAvailable });
      if (!action) return;
      event.preventDefault();
      if (action === 'toggle-history') setHistoryCollapsed((collapsed) => !collapsed);
      else setRailState((state) => (state === 'open' ? 'closed' : 'open'));
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [narrow, view, workbenchAvailable]);

  // Changing the conversation or the view closes the editor.
  useEffect(() => setRenaming(null), [selectedKey, view]);

  const commitRename = (text: string) => {
    setRenaming(null);
    if (!selected) return;
    const title = text.trim();
    if (title === '' || title === selected.title || !isValidConversationTitle(title)) return;
    void perform(() => apiRequest('/ui/conversation', { key: selected.key, title }));
  };

  const railOpen = view === 'chat' && workbenchAvailable && railState === 'open';
  const queueBusy = busy || pendingQueueOperation !== null;
  const queueRail: NodeQueueRailProps = {
    snapshot: nodeQueue,
    tasks: data.tasks,
    items,
    nodeName,
    busy: queueBusy,
    error: nodeQueueError,
    ...(pendingQueueOperation && !busy ? { retry: () => void queue.retryPendingOperation() } : {}),
    open: (item) => {
      setDialog(null);
      selectConversation(item);
    },
    control: (entry, action) => {
      if (action === 'reject') setRejectingEntry(entry);
      else void queue.controlQueueEntry(entry, action);
    },
    stop: (task) => void queue.stopQueuedTask(task),
    pause: (paused) => void queue.pauseNodeQueue(paused),
  };
  const queueCount = pendingQueueCount(nodeQueue);
  const title = selected ? selected.title : t('新会话');
  const drawerInert = narrow && !drawerOpen;
  const centreInert = narrow && drawerOpen;

  return (
    <div className={`workspace${historyCollapsed ? ' history-collapsed' : ''}${narrow ? ' narrow' : ''}`}>
      <aside
        ref={drawerRef}
        className={`history-sidebar${drawerOpen ? ' open' : ''}`}
        aria-label={t('会话')}
        {...(narrow && drawerOpen ? { role: 'dialog', 'aria-modal': true } : {})}
        inert={drawerInert || undefined}
      >
        <button type="button" className="new-conversation" onClick={() => { selectConversation(null); focusComposer(); }}>
          <Plus size={14} aria-hidden /> {t('新会话')}
        </button>
        <HistoryList items={items} selectedKey={selectedKey} select={selectConversation} />
        <footer className="sidebar-footer">
          <span className="sidebar-user" data-testid="live-user">
            {user.name}
          </span>
          <span
            className="connection-state"
            data-testid="live-connection"
            data-connected={connected}
            title={connected ? t('实时连接正常') : t('正在重连')}
          >
            {connected ? t('实时连接正常') : t('正在重连')}
          </span>
          <SidebarVersion version={desktopVersion} onClick={() => setAboutOpen(true)} />
        </footer>
      </aside>
      {narrow && drawerOpen ? (
        <button type="button" className="drawer-scrim" aria-label={t('收起会话栏')} onClick={closeDrawer} />
      ) : null}
      <main className="conversation-center" inert={centreInert || undefined}>
        <header className="workspace-header">
          {narrow ? (
            <button ref={openerRef} type="button" className="mobile-nav" aria-label={t('会话')} aria-expanded={drawerOpen} onClick={() => setDrawerOpen(true)}>
              <Menu size={16} aria-hidden />
            </button>
          ) : null}
          {renaming !== null ? (
            <InlineTitleEditor initialTitle={renaming} commit={commitRename} cancel={() => setRenaming(null)} />
          ) : (
            <h1 tabIndex={-1} onClick={() => selected && view === 'chat' && setRenaming(selected.title)}>
              {title}
            </h1>
          )}
          {view === 'chat' && workbenchAvailable ? (
            <button
              type="button"
              className="rail-toggle"
              aria-label={
                railOpen
                  ? t('收起工作台检视')
                  : `${t('展开工作台检视')}${queueCount > 0 ? ` · ${t('{{count}} 项待执行', { count: queueCount })}` : ''}`
              }
              title={`${railOpen ? t('收起工作台检视') : t('展开工作台检视')} · Ctrl + J`}
              onClick={() => setRailState((state) => (state === 'open' ? 'closed' : 'open'))}
            >
              <PanelRight size={16} aria-hidden />
              {!railOpen && queueCount > 0 ? <span className="count-badge">{queueCount}</span> : null}
            </button>
          ) : null}
        </header>
        {error || connectionError ? (
          <div className="workspace-alert" role="alert">
            <span data-testid={error ? undefined : 'live-error'}>{error || translateServiceText(connectionError)}</span>
            {error ? (
              <button type="button" aria-label={t('关闭')} onClick={() => setError('')}>×</button>
            ) : (
              <button type="button" onClick={() => void refresh()}>{t('重试')}</button>
            )}
          </div>
        ) : null}
        {notice ? <div className="workspace-notice" role="status">{notice}</div> : null}
        <section className="transcript" aria-live="polite">
          <ConversationMessages item={selected} tasks={data.tasks} />
        </section>
        <Composer
          draft={draft}
          subject={selected}
          selected={selectedKey !== null}
          canWrite={canWrite}
          rejected={rejected}
          busy={busy}
          stopControl={control}
          stopPhase={phase}
          sendMode={draftStore.choices.sendMode}
          modelGuideRequired={false}
          saveFailed={draftStore.saveFailed}
          textareaRef={textareaRef}
          onEdit={(patch) => draftStore.editDraft(draftKey, patch)}
          onSubmit={(event) => void sendMessage(event)}
          onStop={() => void stopConversation()}
          onRemoveReference={removeReference}
        />
      </main>
      {railOpen ? (
        <aside id="conversation-network-sidebar" className="network-rail live-inspector" aria-label={t('工作台检视')}>
          <h2 className="rail-title">{t('工作台检视')}</h2>
          {user.owner ? <NodeQueueRail {...queueRail} /> : <p className="inspector-note">{t('本机队列由 Node 所有者管理。')}</p>}
        </aside>
      ) : null}
      {aboutOpen ? (
        <AboutDialog version={desktopVersion} engineVersion={data.engine.version} close={() => setAboutOpen(false)} />
      ) : null}
      {dialog === 'queue' && user.owner ? <NodeQueueDialog close={() => setDialog(null)} rail={queueRail} /> : null}
      {rejectingEntry ? (
        <QueueEntryRejectionDialog
          entry={rejectingEntry}
          conversationTitle={queueEntryConversation(rejectingEntry, items)?.title}
          busy={busy}
          pending={pendingQueueOperation !== null}
          error={error}
          close={() => setRejectingEntry(null)}
          reject={queue.controlQueueEntry}
          retry={queue.retryPendingOperation}
        />
      ) : null}
      {queueConfirmationDialog}
      {revokeTrustDialog}
    </div>
  );
}
