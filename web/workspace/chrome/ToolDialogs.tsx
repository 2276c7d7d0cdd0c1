// The dialogs of the writing tools: the quick-access palette, the keyboard and input dialog, the
// prompt template library and the conversation export.
import type { ReactNode } from 'react';

import type { SendMode } from '../drafts/draft-model';
import type { WorkspacePalette } from '../palette/use-workspace-palette';
import type { WorkspaceDialog } from '../view/workspace-view';
import { lazyView } from '../../shell/lazy-view';

// Loaded the first time it is drawn, or by the page's idle prefetch after its first rows.
const QuickAccessPalette = lazyView(() => import('../palette/QuickAccessPalette').then((module) => module.QuickAccessPalette), 'none');
const ShortcutsDialog = lazyView(() => import('./ShortcutsDialog').then((module) => module.ShortcutsDialog), 'none');

export interface ToolDialogsProps {
  dialog: WorkspaceDialog | null;
  closeDialog: () => void;
  owner: boolean;
  palette: WorkspacePalette;
  sendMode: SendMode;
  setSendMode: (mode: SendMode) => void;
  /** The template library while the "templates" dialog is open. */
  templates: ReactNode;
  /** The export dialog of the selected conversation while "export" is open. */
  exportDialog: ReactNode;
}

export function ToolDialogs(props: ToolDialogsProps) {
  const { dialog, palette } = props;
  return (
    <>
      {palette.open ? <QuickAccessPalette commands={palette.entries} owner={props.owner} onClose={palette.close} /> : null}
      {dialog === 'shortcuts' ? <ShortcutsDialog sendMode={props.sendMode} setSendMode={props.setSendMode} close={props.closeDialog} /> : null}
      {dialog === 'templates' ? props.templates : null}
      {dialog === 'export' ? props.exportDialog : null}
    </>
  );
}
