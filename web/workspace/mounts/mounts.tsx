// The pages, dialogs and hooks of the subsystem folders (files, network, attention, update) that
// the workspace draws or calls. The workspace sits below those folders, so it never imports them:
// the application root hands them in through this context, and a slot nobody filled leaves its
// place empty (a settings view then shows only its title, and a control that would open a missing
// dialog is left out).
//
// Each slot's props are the ones the workspace passes; the subsystem's component declares the
// same props and the application root's assignment is where the compiler checks that they agree.
import { type ComponentType, createContext, useContext } from 'react';

import type {
  AttachmentPickerProps,
  AttentionPageProps,
  ConcurrencySettingsProps,
  ConnectionDiagnosticsPageProps,
  DevicesPageProps,
  DiffQuoteText,
  ExecutionPolicySettingsProps,
  FilePreviewButtonProps,
  GitChangesSectionProps,
  KnowledgeCaptureDialogProps,
  KnowledgeCategoryRules,
  KnowledgeLibraryProps,
  LiveTopologyProps,
  ModelConnectionsDialogProps,
  ModelSettingsPageProps,
  NodeActivityPanelProps,
  NodeAvatarProps,
  NodeControlCardProps,
  NodeLoadOf,
  NodePresenceOf,
  NodeProfileDialogProps,
  NodeRemarkDialogProps,
  PairedMachinesRailProps,
  ProjectChangesDialogProps,
  ProjectFilesBrowserProps,
  ResourceDirectoryListProps,
  TaskFileLinksProps,
  TaskFileRecoveryProps,
  UseAttention,
  UseNodeActivity,
  UseNodeTelemetryMap,
  UseRequestedTransfers,
  UseTaskFileTransfers,
} from './mount-props';
import type { NodeQueueRailProps } from '../requests/NodeQueueRail';

type Slot<Props> = ComponentType<Props> | undefined;

export interface WorkspaceMounts {
  // Subsystem 5: task files and project folders.
  readonly ProjectChangesDialog?: Slot<ProjectChangesDialogProps>;
  readonly ProjectFilesBrowser?: Slot<ProjectFilesBrowserProps>;
  readonly AttachmentPicker?: Slot<AttachmentPickerProps>;
  readonly TaskFileLinks?: Slot<TaskFileLinksProps>;
  readonly TaskFileRecovery?: Slot<TaskFileRecoveryProps>;
  readonly FilePreviewButton?: Slot<FilePreviewButtonProps>;
  readonly GitChangesSection?: Slot<GitChangesSectionProps>;
  readonly useTaskFileTransfers?: UseTaskFileTransfers;
  readonly useRequestedTransfers?: UseRequestedTransfers;
  readonly diffQuoteText?: DiffQuoteText;
  /** Forgets every route's transfer state; called when the signed-in user or this device changes. */
  readonly resetTaskFileTransfers?: () => void;
  // Subsystem 6: devices, models and knowledge.
  readonly NodeAvatar?: Slot<NodeAvatarProps>;
  readonly NodeActivityPanel?: Slot<NodeActivityPanelProps>;
  readonly LiveTopology?: Slot<LiveTopologyProps>;
  readonly NodeControlCard?: Slot<NodeControlCardProps>;
  readonly PairedMachinesRail?: Slot<PairedMachinesRailProps>;
  readonly useNodeTelemetryMap?: UseNodeTelemetryMap;
  readonly nodeLoad?: NodeLoadOf;
  readonly nodePresence?: NodePresenceOf;
  readonly DevicesPage?: Slot<DevicesPageProps>;
  readonly ConnectionDiagnosticsPage?: Slot<ConnectionDiagnosticsPageProps>;
  readonly ExecutionPolicySettings?: Slot<ExecutionPolicySettingsProps>;
  readonly ConcurrencySettings?: Slot<ConcurrencySettingsProps>;
  readonly ResourceDirectoryList?: Slot<ResourceDirectoryListProps>;
  readonly NodeProfileDialog?: Slot<NodeProfileDialogProps>;
  readonly NodeRemarkDialog?: Slot<NodeRemarkDialogProps>;
  readonly NodeQueueRail?: Slot<NodeQueueRailProps>;
  readonly ModelSettingsPage?: Slot<ModelSettingsPageProps>;
  readonly ModelConnectionsDialog?: Slot<ModelConnectionsDialogProps>;
  readonly KnowledgeLibrary?: Slot<KnowledgeLibraryProps>;
  readonly KnowledgeCaptureDialog?: Slot<KnowledgeCaptureDialogProps>;
  readonly knowledgeCategories?: KnowledgeCategoryRules;
  // Subsystem 7: attention.
  readonly AttentionPage?: Slot<AttentionPageProps>;
  /** Hooks must be called on every render, so the workspace falls back to a stand-in of its own. */
  readonly useAttention?: UseAttention;
  readonly useNodeActivity?: UseNodeActivity;
  // Subsystem 8: update (the card of the About dialog).
  readonly UpdateSettings?: Slot<{ beforeCheck?: () => void }>;
}

const WorkspaceMountsContext = createContext<WorkspaceMounts>({});

export const WorkspaceMountsProvider = WorkspaceMountsContext.Provider;

export function useWorkspaceMounts(): WorkspaceMounts {
  return useContext(WorkspaceMountsContext);
}
