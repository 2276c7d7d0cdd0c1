// What the workspace offers to the parts it hosts. Parts read it from this context instead of
// receiving each callback through every layer between.
import { createContext, useContext } from 'react';

import type { ApplyRequest } from '../drafts/draft-edits';
import type { ContextReference } from '../drafts/draft-model';
import type { ConversationItem } from '../records/conversation-items';
import type { ConversationOpening } from './use-workspace-navigation';
import type { NetworkActions } from '../requests/network-actions';
import type { InspectorTab, ModelIssue, SettingsView, WorkspaceDialog } from '../view/workspace-view';

export interface WorkspaceOperations {
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  selectConversation: (item: ConversationItem | null) => void;
  /** Opens a conversation the way every road in does: drawn after the press, in slices. */
  openConversation: (item: ConversationItem, how?: ConversationOpening) => void;
  focusComposer: () => void;
  openAttentionTarget: (target: string, attentionItemKey?: string) => void;
  openSettingsView: (view: SettingsView) => void;
  openDialog: (dialog: WorkspaceDialog) => void;
  openFindBar: () => void;
  openInspectorTab: (tab: InspectorTab) => void;
  openModelSetup: (issue: ModelIssue) => void;
  /** The diagnostics view for a device, null for this one. */
  openDiagnostics: (nodeID: string | null) => void;
  /** A diagnosis's link: this device's queue dialog, or a settings view (the diagnostics of a device). */
  navigateDiagnostics: (target: 'queue' | SettingsView, nodeID?: string | null) => void;
  returnFromModelSetup: () => void;
  applyToComposer: (request: ApplyRequest) => boolean;
  quoteDiff: (text: string) => void;
  addReference: (reference: ContextReference, text?: string) => boolean;
  /** The device-network writes, for the devices page. */
  networkActions: NetworkActions;
}

export const WorkspaceOperationsContext = createContext<WorkspaceOperations | null>(null);

/** The operations where a part may also be drawn outside the workspace (tests, previews). */
export function useWorkspaceOperationsOptional(): WorkspaceOperations | null {
  return useContext(WorkspaceOperationsContext);
}

export function useWorkspaceOperations(): WorkspaceOperations {
  const operations = useContext(WorkspaceOperationsContext);
  if (!operations) throw new Error('useWorkspaceOperations outside the workspace');
  return operations;
}
