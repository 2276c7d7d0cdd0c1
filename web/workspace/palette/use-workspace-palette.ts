// The palette's open state, its entries and the global shortcuts, for the workspace.
import { useCallback, useMemo, useState } from 'react';

import type { ConversationDraft } from '../drafts/draft-model';
import type { ConversationItem } from '../records/conversation-items';
import type { WorkspaceOperations } from '../operations/workspace-operations';
import { workspacePaletteEntries } from './palette-entries';
import type { PaletteEntry } from './palette-results';
import { useWorkspaceShortcuts } from './workspace-shortcuts';

export interface WorkspacePaletteInput {
  operations: WorkspaceOperations;
  canWrite: boolean;
  selected: ConversationItem | undefined;
  items: readonly ConversationItem[];
  /** Read when the palette opens: drafts change with every keystroke, the palette's entries do not. */
  readDrafts: () => Readonly<Record<string, ConversationDraft>>;
  /** The project whose changes "查看项目改动" opens; none disables it. */
  openProjectChanges: (() => void) | null;
  openExport: () => void;
  openDiagnostics: () => void;
  searchConversations: () => void;
  /** The conversation view, with the narrow drawer closed. */
  showConversation: () => void;
}

export interface WorkspacePalette {
  open: boolean;
  entries: readonly PaletteEntry[];
  openPalette: () => void;
  close: () => void;
}

export function useWorkspacePalette(input: WorkspacePaletteInput): WorkspacePalette {
  const [open, setOpen] = useState(false);
  const { operations, canWrite, selected, items, readDrafts, openProjectChanges, openExport, openDiagnostics, searchConversations, showConversation } = input;
  const newConversation = useCallback(() => {
    operations.selectConversation(null);
    operations.focusComposer();
  }, [operations]);
  const entries = useMemo(
    () =>
      open
        ? workspacePaletteEntries({
            canWrite,
            selected,
            hasProject: openProjectChanges !== null,
            items,
            drafts: readDrafts(),
            handlers: {
              newConversation,
              searchConversations,
              focusComposer: operations.focusComposer,
              attention: () => operations.openAttentionTarget('attention'),
              models: () => operations.openSettingsView('models'),
              knowledge: () => operations.openSettingsView('knowledge'),
              queue: () => operations.openDialog('queue'),
              diagnostics: openDiagnostics,
              trash: () => operations.openSettingsView('trash'),
              shortcuts: () => operations.openDialog('shortcuts'),
              templates: () => operations.openDialog('templates'),
              exportConversation: openExport,
              projectChanges: () => openProjectChanges?.(),
              findCurrent: () => {
                showConversation();
                operations.openFindBar();
              },
              openConversation: operations.openConversation,
            },
          })
        : [],
    [open, canWrite, selected, openProjectChanges, items, readDrafts, newConversation, searchConversations, operations, openDiagnostics, openExport, showConversation],
  );
  useWorkspaceShortcuts({
    openPalette: () => setOpen(true),
    newConversation,
    searchConversations,
    focusComposer: operations.focusComposer,
    blocked: open,
    enabled: true,
  });
  const close = useCallback(() => setOpen(false), []);
  const openPalette = useCallback(() => setOpen(true), []);
  return { open, entries, openPalette, close };
}
