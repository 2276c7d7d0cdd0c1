// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty.
import { NodeActivityPanel, useNodeActivity } from '../network/activity';
import { ConcurrencySettings } from '../network/devices/ConcurrencySettings';
import { DevicesPage } from '../network/devices/DevicesPage';
import { ExecutionPolicySettings } from '../network/devices/ExecutionPolicySettings';
import { NodeProfileDialog } from '../network/devices/NodeProfileDialog';
import { NodeRemarkDialog } from '../network/devices/NodeRemarkDialog';
import { ConnectionDiagnosticsPage } from '../network/diagnostics/ConnectionDiagnosticsPage';
import { ModelConnectionsDialog, ModelSettingsPage } from '../network/models';
import { NodeAvatar } from '../network/node-avatar';
import { NodeQueueRail } from '../network/queue/NodeQueueRail';
import type { WorkspaceMounts } from '../workspace/mounts';

export const subsystemMounts: WorkspaceMounts = {
  ConcurrencySettings,
  ConnectionDiagnosticsPage,
  DevicesPage,
  ExecutionPolicySettings,
  ModelConnectionsDialog,
  ModelSettingsPage,
  NodeActivityPanel,
  NodeAvatar,
  NodeProfileDialog,
  NodeQueueRail,
  NodeRemarkDialog,
  useNodeActivity,
};
