// Draws the workspace from its model: each chrome component gets the part of the state and the
// operations it shows.
import { t } from '../../shell/messages';
import { ContextPanel } from '../context/ContextPanel';
import { useWorkspaceMounts } from '../mounts';
import { NodeQueueRail, type NodeQueueRailProps } from '../requests/NodeQueueRail';
import { pendingQueueCount, queueEntryConversation } from '../requests/node-queue';
import { conversationProjectID, registeredProject } from '../review-project';
import { type WorkspaceOperations, useWorkspaceOperations } from '../workspace-operations';
import type { WorkspaceModel } from '../workspace-model';
import { settingsViewTitles } from '../workspace-view';
import { availableSlotDialogs } from './DialogHost';
import { headingConversation } from './heading-model';
import { settingsShellProps } from './settings-props';
import { WorkspaceFrame } from './WorkspaceFrame';

function queueRailProps(model: WorkspaceModel, operations: WorkspaceOperations): NodeQueueRailProps {
  const { queue, data, items, nodeName, busy, dialogs } = model;
  const pending = queue.pendingQueueOperation;
  return {
    remoteConcurrency: data.executionPolicy.maxConcurrent,
    configure: () => dialogs.setDialog('concurrency'),
    snapshot: queue.nodeQueue,
    tasks: data.tasks,
    items,
    nodeName,
    busy: busy || pending !== null,
    error: queue.nodeQueueError,
    ...(pending && !busy ? { retry: () => void queue.retryPendingOperation() } : {}),
    open: (item) => {
      dialogs.setDialog(null);
      operations.selectConversation(item);
    },
    control: (entry, action) => {
      if (action !== 'reject') void queue.controlQueueEntry(entry, action);
      else {
        model.setError('');
        queue.setRejectingEntry(entry);
      }
    },
    stop: (task) => void queue.stopQueuedTask(task),
    pause: (paused) => void queue.pauseNodeQueue(paused),
  };
}

export function WorkspaceChrome({ model }: { model: WorkspaceModel }) {
  const operations = useWorkspaceOperations();
  const mounts = useWorkspaceMounts();
  const { data, user, view, selected, narrow, dialogs, queue } = model;
  const availableDialogs = availableSlotDialogs(mounts, data);
  const drawerCollapsed = !narrow && (model.historyCollapsed || view !== 'chat');
  const openModelConnections = user.owner && mounts.ModelConnectionsDialog ? () => dialogs.setModelConnections({ onboarding: false }) : undefined;
  const queueRail = queueRailProps(model, operations);
  const QueueRail = mounts.NodeQueueRail ?? NodeQueueRail;
  const inChat = view === 'chat';
  const composerProject = conversationProjectID(selected, model.composerProjectID);
  const reviewProject = user.owner ? registeredProject(data.projects, composerProject) : undefined;
  const contextTarget = dialogs.contextPanel;
  const newConversation = () => {
    operations.selectConversation(null);
    operations.focusComposer();
  };

  return (
    <WorkspaceFrame
      view={view}
      identityScope={model.scopes.identity}
      inspectorTab={model.inspectorTab}
      findBarOpen={model.findBarOpen}
      narrow={narrow}
      drawerOpen={model.drawerOpen}
      drawerCollapsed={drawerCollapsed}
      closeDrawer={() => model.setDrawerOpen(false)}
      sidebar={{
        drawerRef: model.refs.drawer,
        narrow,
        drawerOpen: model.drawerOpen,
        pane: {
          controlRef: model.history.controlRef,
          items: model.items,
          data,
          selectedKey: model.selectedKey,
          view,
          busy: model.busy,
          connected: model.connected,
          nodeName: model.nodeName,
          draftKeys: model.history.draftKeys,
          queueEntries: model.history.queueEntries,
          perform: operations.perform,
          openItem: model.history.openItem,
          clearSearchMatch: model.history.clearSearchMatch,
          newConversation,
          openProfile: availableDialogs.has('profile') ? () => dialogs.setDialog('profile') : null,
          pin: model.history.actions.pin,
          rename: model.history.actions.rename,
          remove: model.history.actions.remove,
          alias: model.history.actions.alias,
          copied: model.history.actions.copied,
        },
        userName: user.name,
        connected: model.connected,
      }}
      rail={{
        panel: {
          identity: model.scopes.drafts,
          owner: user.owner,
          connected: model.connected,
          activity: model.activity,
          network: data.network,
          attentionItems: model.attention.snapshot?.items ?? [],
          view,
          openConnections: () => openModelConnections?.(),
          openProjectFiles: () => dialogs.setProjectFilesOpen(true),
          openKnowledge: () => operations.openSettingsView('knowledge'),
          openAttention: () => operations.openAttentionTarget('attention'),
          openDevices: () => operations.openSettingsView('models'),
        },
        narrow,
        drawerCollapsed,
        showChat: model.showChat,
        setDrawerCollapsed: model.setHistoryCollapsed,
        newConversation,
        openTrash: () => {
          model.setNotice('');
          operations.openSettingsView('trash');
        },
        openDiagnostics: () => {
          model.setDiagnosticsTarget(null);
          operations.openSettingsView('diagnostics');
        },
        openDialog: dialogs.setDialog,
        availableDialogs,
        version: model.desktopVersion,
      }}
      header={{
        narrow,
        drawerOpen: model.drawerOpen,
        openerRef: model.refs.opener,
        openDrawer: () => model.setDrawerOpen(true),
        drawerCollapsed,
        toggleDrawer: () => model.setHistoryCollapsed(!model.historyCollapsed),
        showChat: model.showChat,
        headingRef: model.refs.heading,
        title: !inChat ? t(settingsViewTitles[view]) : selected ? selected.title : t('新会话'),
        settingsView: inChat ? null : view,
        conversation:
          inChat && selected
            ? {
                ...headingConversation({
                  item: selected,
                  data,
                  nodeName: model.nodeName,
                  openTopology: model.workbenchAvailable ? () => operations.openInspectorTab('topology') : null,
                }),
                renaming: model.renaming,
                startRename: model.startRename,
                commitRename: model.commitRename,
                cancelRename: model.cancelRename,
              }
            : null,
        tools: inChat
          ? {
              find: selected ? operations.openFindBar : null,
              changes: reviewProject
                ? () => (model.workbenchAvailable ? operations.openInspectorTab('artifacts') : dialogs.setProjectChanges(reviewProject))
                : null,
              openContext: selected ? () => dialogs.openContextPanel(selected, 'state') : null,
            }
          : null,
        railToggle:
          inChat && model.workbenchAvailable ? { open: model.railOpen, queueCount: pendingQueueCount(queue.nodeQueue), toggle: model.toggleRail } : null,
        connected: model.connected,
      }}
      alert={{ error: model.error, connectionError: model.connectionError, notice: model.notice, clearError: () => model.setError(''), refresh: model.refresh }}
      attentionReturn={
        inChat && model.selectedKey !== null && model.selectedKey === model.attentionReturnKey
          ? { count: model.attention.snapshot ? model.attention.snapshot.items.length : null, open: () => operations.openAttentionTarget('attention') }
          : null
      }
      contextPanel={
        contextTarget ? (
          <ContextPanel
            key={contextTarget.key}
            item={model.items.find((candidate) => candidate.key === contextTarget.key) ?? contextTarget.item}
            tasks={data.tasks}
            owner={user.owner}
            projects={data.projects}
            nodeName={model.nodeName}
            brains={data.network.brains}
            initialTab={contextTarget.tab}
            {...(user.owner && mounts.KnowledgeCaptureDialog ? { onCaptureKnowledge: (kind, source) => dialogs.setKnowledgeCapture({ kind, source }) } : {})}
            close={dialogs.closeContextPanel}
          />
        ) : null
      }
      chat={inChat ? { transcript: model.transcript, composer: model.composer } : null}
      settings={inChat ? null : settingsShellProps(model, operations, { availableDialogs, openModelConnections })}
      inspector={
        model.railOpen ? (
          <aside id="conversation-network-sidebar" className="network-rail live-inspector" aria-label={t('工作台检视')}>
            <h2 className="rail-title">{t('工作台检视')}</h2>
            {user.owner ? <QueueRail {...queueRail} /> : <p className="inspector-note">{t('本机队列由 Node 所有者管理。')}</p>}
          </aside>
        ) : null
      }
      dialogs={{
        dialogs,
        data,
        busy: model.busy,
        error: model.error,
        version: model.desktopVersion,
        queueRail,
        initialProjectID: composerProject,
        saveProfile: model.saveProfile,
        saveRemark: model.saveRemark,
        modelConnectionsChanged: model.modelConnectionsChanged,
        openModelsView: () => operations.openSettingsView('models'),
        setNotice: model.setNotice,
        refresh: model.refresh,
        folder: { ...model.folder, setError: model.setError },
        rejection: queue.rejectingEntry
          ? {
              entry: queue.rejectingEntry,
              conversationTitle: queueEntryConversation(queue.rejectingEntry, model.items)?.title,
              pending: queue.pendingQueueOperation !== null,
              close: () => queue.setRejectingEntry(null),
              reject: queue.controlQueueEntry,
              retry: queue.retryPendingOperation,
            }
          : null,
        quoteReplacement: model.quoteReplacement && { ...model.quoteReplacement, disabled: model.busy || !model.canWrite },
        children: model.ownDialogs,
      }}
    />
  );
}
