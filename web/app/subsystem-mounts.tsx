// The one place where the application root assigns the subsystem folders' pages, dialogs and hooks
// to the workspace's slots. Entries stay sorted by slot name; a slot left out stays empty.
import type { ComponentType } from 'react';

import { AttentionPage, useAttention } from '../attention';
import { NodeActivityPanel, useNodeActivity } from '../network/activity';
import { PairedMachinesRail } from '../network/cluster/PairedMachinesRail';
import { ConcurrencySettings } from '../network/devices/ConcurrencySettings';
import { DevicesPage } from '../network/devices/DevicesPage';
import { ExecutionPolicySettings } from '../network/devices/ExecutionPolicySettings';
import { NodeProfileDialog } from '../network/devices/NodeProfileDialog';
import { NodeRemarkDialog } from '../network/devices/NodeRemarkDialog';
import { ConnectionDiagnosticsPage } from '../network/diagnostics/ConnectionDiagnosticsPage';
import { KnowledgeCaptureDialog } from '../network/knowledge/capture/KnowledgeCaptureDialog';
import { KnowledgeLibrary } from '../network/knowledge/KnowledgeLibrary';
import { ModelConnectionsDialog, ModelSettingsPage } from '../network/models';
import { NodeAvatar } from '../network/node-avatar';
import { NodeQueueRail } from '../network/queue/NodeQueueRail';
import { ResourceDirectorySection } from '../network/resources/ResourceDirectorySection';
import { InspectorControlCard, InspectorTopology, useInspectorTelemetry } from '../network/topology/inspector-views';
import { UpdateSettings } from '../update';
import type { AttentionPageProps } from '../workspace/mount-props';
import type { WorkspaceMounts } from '../workspace/mounts';

export const subsystemMounts: WorkspaceMounts = {
  // The workspace hands the page the very controller that useAttention made; the slot names only
  // the part of it the workspace reads itself.
  AttentionPage: AttentionPage as ComponentType<AttentionPageProps>,
  ConcurrencySettings,
  ConnectionDiagnosticsPage,
  DevicesPage,
  ExecutionPolicySettings,
  KnowledgeCaptureDialog,
  KnowledgeLibrary,
  LiveTopology: InspectorTopology,
  ModelConnectionsDialog,
  ModelSettingsPage,
  NodeActivityPanel,
  NodeAvatar,
  NodeControlCard: InspectorControlCard,
  NodeProfileDialog,
  NodeQueueRail,
  NodeRemarkDialog,
  PairedMachinesRail,
  ResourceDirectoryList: ResourceDirectorySection,
  UpdateSettings,
  useAttention,
  useNodeActivity,
  useNodeTelemetryMap: useInspectorTelemetry,
};
