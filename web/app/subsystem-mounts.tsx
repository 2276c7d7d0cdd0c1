// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty. Each
// component is drawn inside a boundary of its own, so a render fault stays inside its area.
import type { ComponentType } from 'react';

// Straight from each module, not the folders' indexes: an index would bring its lazily loaded views
// (and their stylesheets) into the page's first script.
import { useAttention } from '../attention/useAttention';
import { AttachmentPicker } from '../files/attachments/AttachmentPicker';
import { FilePreviewButton } from '../files/file-preview/FilePreviewButton';
import { localFileActivity } from '../files/local-file-activity';
import { diffQuoteText } from '../files/project-changes/change-rules';
import { TaskFileLinks } from '../files/task-file-links/TaskFileLinks';
import { resetTaskFileTransfers, useRequestedTransfers, useTaskFileTransfers } from '../files/task-file-transfers';
import { NodeActivityPanel, useNodeActivity } from '../network/activity';
import { defaultKnowledgeCategory, isKnowledgeCategoryPath } from '../network/knowledge/category-paths';
import { NodeAvatar } from '../network/node-avatar';
import { nodeLoad, nodePresence } from '../network/node-presence';
import { NodeQueueRail } from '../network/queue/NodeQueueRail';
import { useInspectorTelemetry } from '../network/topology/inspector-views';
import { withErrorBoundary } from '../shell/widgets';
import type { AttentionPageProps, NodeActivityPanelProps } from '../workspace/mounts/mount-props';
import type { WorkspaceMounts } from '../workspace/mounts/mounts';
import {
  AttentionPage,
  ConcurrencySettings,
  ConnectionDiagnosticsPage,
  DevicesPage,
  ExecutionPolicySettings,
  GitChangesSection,
  InspectorControlCard,
  InspectorTopology,
  KnowledgeCaptureDialog,
  KnowledgeLibrary,
  ModelConnectionsDialog,
  ModelSettingsPage,
  NodeProfileDialog,
  NodeRemarkDialog,
  PairedMachinesRail,
  ProjectChangesDialog,
  ProjectFilesBrowser,
  ResourceDirectorySection,
  TaskFileRecovery,
  UpdateSettings,
} from './lazy-subsystem-views';

// The activity rail lists this page's own file reads and saves beside the device's activity.
function NodeActivityPanelWithFiles(props: NodeActivityPanelProps) {
  return <NodeActivityPanel {...props} fileActivity={localFileActivity} />;
}

export const subsystemMounts: WorkspaceMounts = {
  // The workspace hands the page the very controller that useAttention made; the slot names only
  // the part of it the workspace reads itself.
  AttachmentPicker: withErrorBoundary(AttachmentPicker),
  AttentionPage: withErrorBoundary(AttentionPage),
  ConcurrencySettings: withErrorBoundary(ConcurrencySettings),
  ConnectionDiagnosticsPage: withErrorBoundary(ConnectionDiagnosticsPage),
  DevicesPage: withErrorBoundary(DevicesPage),
  ExecutionPolicySettings: withErrorBoundary(ExecutionPolicySettings),
  FilePreviewButton: withErrorBoundary(FilePreviewButton),
  GitChangesSection: withErrorBoundary(GitChangesSection),
  KnowledgeCaptureDialog: withErrorBoundary(KnowledgeCaptureDialog),
  KnowledgeLibrary: withErrorBoundary(KnowledgeLibrary),
  LiveTopology: withErrorBoundary(InspectorTopology),
  ModelConnectionsDialog: withErrorBoundary(ModelConnectionsDialog),
  ModelSettingsPage: withErrorBoundary(ModelSettingsPage),
  NodeActivityPanel: withErrorBoundary(NodeActivityPanelWithFiles),
  NodeAvatar: withErrorBoundary(NodeAvatar),
  NodeControlCard: withErrorBoundary(InspectorControlCard),
  NodeProfileDialog: withErrorBoundary(NodeProfileDialog),
  NodeQueueRail: withErrorBoundary(NodeQueueRail),
  NodeRemarkDialog: withErrorBoundary(NodeRemarkDialog),
  PairedMachinesRail: withErrorBoundary(PairedMachinesRail),
  ProjectChangesDialog: withErrorBoundary(ProjectChangesDialog),
  ProjectFilesBrowser: withErrorBoundary(ProjectFilesBrowser),
  ResourceDirectoryList: withErrorBoundary(ResourceDirectorySection),
  TaskFileLinks: withErrorBoundary(TaskFileLinks),
  TaskFileRecovery: withErrorBoundary(TaskFileRecovery),
  UpdateSettings: withErrorBoundary(UpdateSettings),
  diffQuoteText,
  knowledgeCategories: { defaultKnowledgeCategory, isKnowledgeCategoryPath },
  nodeLoad,
  nodePresence,
  resetTaskFileTransfers,
  useAttention,
  useNodeActivity,
  useNodeTelemetryMap: useInspectorTelemetry,
  useRequestedTransfers,
  useTaskFileTransfers,
};
