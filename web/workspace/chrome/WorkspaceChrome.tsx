// Draws the workspace from its model: each chrome component gets the part of the state and the
// operations it shows.
import { t } from '../../shell/messages';
import { useWorkspaceMounts } from '../mounts/mounts';
import { NodeQueueRail, type NodeQueueRailProps } from '../requests/NodeQueueRail';
import { pendingQueueCount, queueEntryConversation } from '../requests/node-queue';
import { conversationProjectID, registeredProject } from '../records/review-project';
import { type WorkspaceOperations, useWorkspaceOperations } from '../operations/workspace-operations';
import type { KnowledgeCaptureSource, KnowledgeKind } from '../mounts/mount-props';
import type { WorkspaceModel } from './workspace-model';
import { settingsViewTitles } from '../view/workspace-view';
import type { WorkbenchInspectorProps } from '../inspector/WorkbenchInspector';
import { availableSlotDialogs } from './DialogHost';
import { headingConversation } from './heading-model';
import { settingsShellProps } from './settings-props';
import { WorkspaceFrame } from './WorkspaceFrame';
import { lazyView } from '../../shell/lazy-view';

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const ContextPanel = lazyView(() => import('../context/ContextPanel').then((module) => module.ContextPanel), 'none');
const PromptTemplateLibrary = lazyView(() => import('../templates/PromptTemplateLibrary').then((module) => module.PromptTemplateLibrary), 'none');
const ConversationExportDialog = lazyView(() => import('../export/ConversationExportDialog').then((module) => module.ConversationExportDialog), 'none');
// The rail shows only once it is opened; until its module is here, an empty rail holds its column.
const WorkbenchInspector = lazyView<WorkbenchInspectorProps>(
  () => import('../inspector/WorkbenchInspector').then((module) => module.WorkbenchInspector),
  () => <aside className="network-rail" aria-busy="true" />,
);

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
    // The dialog closes with the conversation shown, in the opening's slices: closing it in the
    // press would draw the workspace again in the press's own task.
    open: (item) => operations.openConversation(item, { alongside: () => dialogs.setDialog(null) }),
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
  const captureKnowledge =
    user.owner && mounts.KnowledgeCaptureDialog
      ? (kind: KnowledgeKind, source: KnowledgeCaptureSource) => dialogs.setKnowledgeCapture({ kind, source })
      : undefined;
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
          // The head says "正在连接" until the stream itself says it is connected.
          connected: model.live,
          nodeName: model.nodeName,
          draftKeys: model.history.draftKeys,
          queueEntries: model.history.queueEntries,
          perform: operations.perform,
          openItem: model.history.openItem,
          clearSearchMatch: model.history.clearSearchMatch,
          searchTyped: model.history.searchTyped,
          newConversation,
          openProfile: availableDialogs.has('profile') ? () => dialogs.setDialog('profile') : null,
          pin: model.history.actions.pin,
          rename: model.history.actions.rename,
          remove: model.history.actions.remove,
          alias: model.history.actions.alias,
          copied: model.history.actions.copied,
        },
      }}
      rail={{
        panel: {
          identity: model.scopes.drafts,
          owner: user.owner,
          connected: model.connected,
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
        openDiagnostics: () => operations.openDiagnostics(null),
        openDialog: dialogs.setDialog,
        openPalette: model.palette.openPalette,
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
              conversation: selected
                ? { openContext: () => dialogs.openContextPanel(selected, 'state'), openExport: () => dialogs.setDialog('export') }
                : null,
            }
          : null,
        railToggle:
          inChat && model.workbenchAvailable ? { open: model.railOpen, queueCount: pendingQueueCount(queue.nodeQueue), toggle: model.toggleRail } : null,
        live: model.live,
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
            {...(captureKnowledge ? { onCaptureKnowledge: captureKnowledge } : {})}
            close={dialogs.closeContextPanel}
          />
        ) : null
      }
      chat={
        inChat
          ? {
              find: model.find,
              transcript: captureKnowledge
                ? {
                    ...model.transcript,
                    onCaptureKnowledge: captureKnowledge,
                  }
                : model.transcript,
              composer: model.composer,
            }
          : null
      }
      settings={inChat ? null : settingsShellProps(model, operations, { availableDialogs, openModelConnections })}
      inspector={
        model.railOpen ? (
          <WorkbenchInspector
            activeTab={model.inspectorTab}
            onTabChange={operations.openInspectorTab}
            onClose={model.toggleRail}
            data={data}
            owner={user.owner}
            current={selected}
            all={model.items}
            local={data.network.local ?? null}
            peers={model.peers}
            connected={model.connected}
            connectionError={model.connectionError}
            queueCount={pendingQueueCount(queue.nodeQueue)}
            queueSnapshot={queue.nodeQueue}
            queueBusy={model.busy || queue.pendingQueueOperation !== null}
            queueError={queue.nodeQueueError}
            queuePanel={<QueueRail {...queueRail} />}
            reviewProject={reviewProject}
            {...model.routeTarget}
            canWrite={model.canWrite}
            disabled={model.busy || !model.canWrite}
            nodeName={model.nodeName}
            onRemarkNode={dialogs.setRemarkNodeID}
            onRemoveNode={model.networkActions.onRevokeTrust}
            onRouteNode={model.routeToNode}
            onPauseQueue={(paused) => void queue.pauseNodeQueue(paused)}
            onOpenDiagnostics={operations.openDiagnostics}
            onOpenFullChanges={dialogs.setProjectChanges}
            onOpenNetwork={() => operations.openSettingsView('network')}
            onOpenKnowledgeReads={selected ? () => dialogs.openContextPanel(selected, 'reads') : undefined}
            onQuoteDiff={operations.quoteDiff}
            onAttachFileReference={(project, path) =>
              void operations.addReference({ kind: 'file', id: `file:${String(project.id)}:${path}`, projectID: String(project.id), projectName: String(project.name ?? ''), path })
            }
            inert={narrow && model.drawerOpen}
          />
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
        tools: {
          dialog: dialogs.dialog,
          closeDialog: () => dialogs.setDialog(null),
          owner: user.owner,
          palette: model.palette,
          sendMode: model.composer.sendMode,
          setSendMode: model.setSendMode,
          templates: model.canWrite ? (
            <PromptTemplateLibrary
              scopeKey={model.scopes.drafts}
              draft={model.composer.drafts.readDraft(model.composer.draftKey)}
              existingConversation={model.composer.selected}
              onApply={operations.applyToComposer}
              close={() => dialogs.setDialog(null)}
            />
          ) : null,
          exportDialog: selected ? <ConversationExportDialog key={selected.key} item={selected} close={() => dialogs.setDialog(null)} /> : null,
        },
        children: model.ownDialogs,
      }}
    />
  );
}
