// Which dialogs the workspace shows: the one dialog of the slot, and the dialogs that carry state
// of their own (the context panel, model connections, project files and changes, knowledge
// capture, device remark).
import { type Dispatch, type SetStateAction, useCallback, useMemo, useState } from 'react';

import type { ConversationItem } from '../records/conversation-items';
import type { KnowledgeCaptureSource, KnowledgeKind, ProjectRecord } from '../mounts/mount-props';
import type { WorkspaceDialog } from '../view/workspace-view';

export type ContextPanelTab = 'state' | 'reads';

export interface ContextPanelTarget {
  /** The conversation's key; the current item with this key is shown while it exists. */
  key: string;
  /** The item when the panel opened, shown once the conversation is gone. */
  item: ConversationItem;
  tab: ContextPanelTab;
}

export interface KnowledgeCapture {
  kind: KnowledgeKind;
  source: KnowledgeCaptureSource;
}

export interface WorkspaceDialogs {
  dialog: WorkspaceDialog | null;
  setDialog: Dispatch<SetStateAction<WorkspaceDialog | null>>;
  contextPanel: ContextPanelTarget | null;
  openContextPanel: (item: ConversationItem, tab: ContextPanelTab) => void;
  closeContextPanel: () => void;
  modelConnections: { onboarding: boolean } | null;
  setModelConnections: (state: { onboarding: boolean } | null) => void;
  projectFilesOpen: boolean;
  setProjectFilesOpen: (open: boolean) => void;
  projectChanges: ProjectRecord | null;
  setProjectChanges: (project: ProjectRecord | null) => void;
  knowledgeCapture: KnowledgeCapture | null;
  setKnowledgeCapture: (capture: KnowledgeCapture | null) => void;
  remarkNodeID: string | null;
  setRemarkNodeID: (nodeID: string | null) => void;
}

export function useWorkspaceDialogs(): WorkspaceDialogs {
  const [dialog, setDialog] = useState<WorkspaceDialog | null>(null);
  const [contextPanel, setContextPanel] = useState<ContextPanelTarget | null>(null);
  const [modelConnections, setModelConnections] = useState<{ onboarding: boolean } | null>(null);
  const [projectFilesOpen, setProjectFilesOpen] = useState(false);
  const [projectChanges, setProjectChanges] = useState<ProjectRecord | null>(null);
  const [knowledgeCapture, setKnowledgeCapture] = useState<KnowledgeCapture | null>(null);
  const [remarkNodeID, setRemarkNodeID] = useState<string | null>(null);
  const openContextPanel = useCallback((item: ConversationItem, tab: ContextPanelTab) => setContextPanel({ key: item.key, item, tab }), []);
  const closeContextPanel = useCallback(() => setContextPanel(null), []);
  return useMemo(
    () => ({
      dialog,
      setDialog,
      contextPanel,
      openContextPanel,
      closeContextPanel,
      modelConnections,
      setModelConnections,
      projectFilesOpen,
      setProjectFilesOpen,
      projectChanges,
      setProjectChanges,
      knowledgeCapture,
      setKnowledgeCapture,
      remarkNodeID,
      setRemarkNodeID,
    }),
    [dialog, contextPanel, openContextPanel, closeContextPanel, modelConnections, projectFilesOpen, projectChanges, knowledgeCapture, remarkNodeID],
  );
}
