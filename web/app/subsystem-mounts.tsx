// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty.
import { NodeActivityPanel, useNodeActivity } from '../network/activity';
import { ModelConnectionsDialog, ModelSettingsPage } from '../network/models';
import type { WorkspaceMounts } from '../workspace/mounts';

export const subsystemMounts: WorkspaceMounts = {
  ModelConnectionsDialog,
  ModelSettingsPage,
  NodeActivityPanel,
  useNodeActivity,
};
