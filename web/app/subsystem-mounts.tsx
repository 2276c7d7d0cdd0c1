// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty. Each
// component is drawn inside a boundary of its own, so a render fault stays inside its area.
import type { ComponentType } from 'react';

import { AttentionPage, useAttention } from '../attention';
import {
  AttachmentPicker,
  diffQuoteText,
  FilePreviewButton,
  GitChangesSection,
  localFileActivity,
  ProjectChangesDialog,
  ProjectFilesBrowser,
  resetTaskFileTransfers,
  TaskFileLinks,
  TaskFileRecovery,
  useRequestedTransfers,
  useTaskFileTransfers,
} from '../files';
import { NodeActivityPanel, useNodeActivity } from '../network/activity';
import { PairedMachinesRail } from '../network/cluster/PairedMachinesRail';
import { ConcurrencySettings } from '../network/devices/ConcurrencySettings';
import { DevicesPage } from '../network/devices/DevicesPage';
import { ExecutionPolicySettings } from '../network/devices/ExecutionPolicySettings';
import { NodeProfileDialog } from '../network/devices/NodeProfileDialog';
import { NodeRemarkDialog } from '../network/devices/NodeRemarkDialog';
import { ConnectionDiagnosticsPage } from '../network/diagnostics/ConnectionDiagnosticsPage';
import { KnowledgeCaptureDialog } from '../network/knowledge/capture/KnowledgeCaptureDialog';
import { defaultKnowledgeCategory, isKnowledgeCategoryPath } from '../network/knowledge/category-paths';
import { KnowledgeLibrary } from '../network/knowledge/KnowledgeLibrary';
import { ModelConnectionsDialog, ModelSettingsPage } from '../network/models';
import { NodeAvatar } from '../network/node-avatar';
import { nodeLoad, nodePresence } from '../network/node-presence';
import { NodeQueueRail } from '../network/queue/NodeQueueRail';
import { ResourceDirectorySection } from '../network/resources/ResourceDirectorySection';
import { InspectorControlCard, InspectorTopology, useInspectorTelemetry } from '../network/topology/inspector-views';
import { withErrorBoundary } from '../shell/widgets';
import { UpdateSettings } from '../update';
import type { AttentionPageProps, NodeActivityPanelProps } from '../workspace/mounts/mount-props';
import type { WorkspaceMounts } from '../workspace/mounts/mounts';

// The activity rail lists this page's own file reads and saves beside the device's activity.
function NodeActivityPanelWithFiles(props: NodeActivityPanelProps) {
  return <NodeActivityPanel {...props} fileActivity={localFileActivity} />;
}

export const subsystemMounts: WorkspaceMounts = {
  // The workspace hands the page the very controller that useAttention made; the slot names only
  // the part of it the workspace reads itself.
  AttachmentPicker: withErrorBoundary(AttachmentPicker),
  AttentionPage: withErrorBoundary(AttentionPage as ComponentType<AttentionPageProps>),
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
