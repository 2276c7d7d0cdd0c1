// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty.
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
  AttachmentPicker,
  AttentionPage: AttentionPage as ComponentType<AttentionPageProps>,
  ConcurrencySettings,
  ConnectionDiagnosticsPage,
  DevicesPage,
  ExecutionPolicySettings,
  FilePreviewButton,
  GitChangesSection,
  KnowledgeCaptureDialog,
  KnowledgeLibrary,
  LiveTopology: InspectorTopology,
  ModelConnectionsDialog,
  ModelSettingsPage,
  NodeActivityPanel: NodeActivityPanelWithFiles,
  NodeAvatar,
  NodeControlCard: InspectorControlCard,
  NodeProfileDialog,
  NodeQueueRail,
  NodeRemarkDialog,
  PairedMachinesRail,
  ProjectChangesDialog,
  ProjectFilesBrowser,
  ResourceDirectoryList: ResourceDirectorySection,
  TaskFileLinks,
  TaskFileRecovery,
  UpdateSettings,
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
