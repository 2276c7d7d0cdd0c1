// The settings shell's props, from the workspace's model and operations.
import type { WorkspaceModel } from './workspace-model';
import type { WorkspaceOperations } from '../operations/workspace-operations';
import type { WorkspaceDialog } from '../view/workspace-view';
import type { SettingsShellProps } from './SettingsShell';

export function settingsShellProps(
  model: WorkspaceModel,
  operations: WorkspaceOperations,
  { availableDialogs, openModelConnections }: { availableDialogs: ReadonlySet<WorkspaceDialog>; openModelConnections: (() => void) | undefined },
): SettingsShellProps | null {
  const { view, data, dialogs } = model;
  if (view === 'chat') return null;
  const setDialog = dialogs.setDialog;
  return {
    navigation: {
      badges: {
        models: data.engine.models.length,
        executionEnabled: data.executionPolicy.enabled,
        readyPeers: model.peers.filter((peer) => peer.online && peer.channelReady).length,
        attention: model.attention.snapshot?.items.length ?? 0,
        trash: data.conversationTrash?.length ?? 0,
      },
      showChat: model.showChat,
      openView: (next) => {
        if (next === 'trash') model.setNotice('');
        operations.openSettingsView(next);
      },
      openAttention: () => operations.openAttentionTarget('attention'),
      openDialog: setDialog,
      openModelConnections,
      availableDialogs,
    },
    content: {
      view,
      data,
      busy: model.busy,
      connected: model.connected && !model.connectionError,
      refresh: model.refresh,
      nodeQueue: model.queue.nodeQueue,
      nodeName: model.nodeName,
      diagnosticsTarget: model.diagnosticsTarget,
      attention: model.attention,
      openAttentionTarget: operations.openAttentionTarget,
      navigate: (next) => {
        if (next === 'queue') setDialog('queue');
        else if (next === 'chat') model.showChat();
        else operations.openSettingsView(next);
      },
      networkActions: model.networkActions,
      editConcurrency: () => setDialog('concurrency'),
      editNodeRemark: (nodeID) => {
        model.setError('');
        dialogs.setRemarkNodeID(nodeID);
      },
      addFolder: availableDialogs.has('folder') ? () => setDialog('folder') : undefined,
      recycleBin: { restore: model.history.actions.restore, purge: model.history.actions.purge, empty: model.history.actions.empty },
    },
    modelSetupPending: model.modelSetupPending,
    returnFromModelSetup: operations.returnFromModelSetup,
    viewportRef: model.refs.settings,
    onViewportScroll: model.rememberAttentionScroll,
  };
}
