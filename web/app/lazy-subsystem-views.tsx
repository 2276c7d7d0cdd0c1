// The subsystem views that the first screen does not draw (settings pages, dialogs, the inspector's
// heavy tabs), each loaded with its own module the first time it is drawn or when the page
// prefetches them once idle after its first rows. The hooks and the parts of the first screen are
// imported as they are by the application root.
import type { ComponentType } from 'react';

import type { AttentionPageProps, TaskFileRecoveryProps } from '../workspace/mounts/mount-props';
import { lazyView } from '../shell/lazy-view';

export const AttentionPage = lazyView<AttentionPageProps>(() =>
  import('../attention/AttentionPage').then((module) => module.AttentionPage as ComponentType<AttentionPageProps>),
);
export const ConcurrencySettings = lazyView(() => import('../network/devices/ConcurrencySettings').then((module) => module.ConcurrencySettings));
export const ConnectionDiagnosticsPage = lazyView(() =>
  import('../network/diagnostics/ConnectionDiagnosticsPage').then((module) => module.ConnectionDiagnosticsPage),
);
export const DevicesPage = lazyView(() => import('../network/devices/DevicesPage').then((module) => module.DevicesPage));
export const ExecutionPolicySettings = lazyView(() =>
  import('../network/devices/ExecutionPolicySettings').then((module) => module.ExecutionPolicySettings),
);
export const GitChangesSection = lazyView(() => import('../files/project-changes/GitChangesSection').then((module) => module.GitChangesSection));
export const KnowledgeCaptureDialog = lazyView(
  () => import('../network/knowledge/capture/KnowledgeCaptureDialog').then((module) => module.KnowledgeCaptureDialog),
  'none',
);
export const KnowledgeLibrary = lazyView(() => import('../network/knowledge/KnowledgeLibrary').then((module) => module.KnowledgeLibrary));
export const InspectorTopology = lazyView(() => import('../network/topology/inspector-panes').then((module) => module.InspectorTopology));
export const InspectorControlCard = lazyView(() => import('../network/topology/inspector-panes').then((module) => module.InspectorControlCard));
export const ModelConnectionsDialog = lazyView(
  () => import('../network/models/connections-dialog/ModelConnectionsDialog').then((module) => module.ModelConnectionsDialog),
  'none',
);
export const ModelSettingsPage = lazyView(() => import('../network/models/ModelSettingsPage').then((module) => module.ModelSettingsPage));
export const NodeProfileDialog = lazyView(() => import('../network/devices/NodeProfileDialog').then((module) => module.NodeProfileDialog), 'none');
export const NodeRemarkDialog = lazyView(() => import('../network/devices/NodeRemarkDialog').then((module) => module.NodeRemarkDialog), 'none');
export const PairedMachinesRail = lazyView(() => import('../network/cluster/PairedMachinesRail').then((module) => module.PairedMachinesRail));
export const ProjectChangesDialog = lazyView(
  () => import('../files/project-changes/ProjectChangesDialog').then((module) => module.ProjectChangesDialog),
  'none',
);
export const ProjectFilesBrowser = lazyView(() => import('../files/project-changes/ProjectFilesBrowser').then((module) => module.ProjectFilesBrowser));
export const ResourceDirectorySection = lazyView(() =>
  import('../network/resources/ResourceDirectorySection').then((module) => module.ResourceDirectorySection),
);
// Drawn only beside transfers that failed or went stale, never on the first screen.
export const TaskFileRecovery = lazyView<TaskFileRecoveryProps>(
  () => import('../files/task-file-links/TaskFileRecovery').then((module) => module.TaskFileRecovery),
  'none',
);
export const UpdateSettings = lazyView(() => import('../update/UpdateSettings').then((module) => module.UpdateSettings));
