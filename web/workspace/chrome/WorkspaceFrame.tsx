// What the workspace draws, in order: the scrim of the narrow drawer, the history sidebar with its
// activity rail, the centre column (header, alerts, the attention return bar, then the
// conversation or the settings shell), the inspector rail and the dialogs.
import type { ReactNode } from 'react';

import { t } from '../../shell/messages';
import type { WorkspaceView } from '../view/workspace-view';
import { ActivityRail, type ActivityRailProps } from './ActivityRail';
import { AttentionReturnBar, type AttentionReturnBarProps } from './AttentionReturnBar';
import { ChatArea, type ChatAreaProps } from './ChatArea';
import { DialogHost, type DialogHostProps } from './DialogHost';
import { HistorySidebar, type HistorySidebarProps } from './HistorySidebar';
import { SettingsShell, type SettingsShellProps } from './SettingsShell';
import { WorkspaceAlert, type WorkspaceAlertProps } from './WorkspaceAlert';
import { WorkspaceHeader, type WorkspaceHeaderProps } from './WorkspaceHeader';
import { WorkspaceLayout } from './WorkspaceLayout';
import './frame.css';

export interface WorkspaceFrameProps {
  view: WorkspaceView;
  identityScope: string;
  inspectorTab: string;
  findBarOpen: boolean;
  narrow: boolean;
  drawerOpen: boolean;
  /** The wide layout shows only the activity rail of the history sidebar. */
  drawerCollapsed: boolean;
  closeDrawer: () => void;
  sidebar: Omit<HistorySidebarProps, 'rail'>;
  rail: ActivityRailProps;
  header: WorkspaceHeaderProps;
  alert: WorkspaceAlertProps;
  attentionReturn: AttentionReturnBarProps | null;
  /** The context panel of the selected conversation, when it is open. */
  contextPanel: ReactNode;
  chat: ChatAreaProps | null;
  settings: SettingsShellProps | null;
  /** The inspector rail's content while the rail is open. */
  inspector: ReactNode;
  dialogs: DialogHostProps;
}

export function WorkspaceFrame(props: WorkspaceFrameProps) {
  const { narrow, drawerOpen } = props;
  return (
    <WorkspaceLayout
      hasNetwork={props.inspector !== null}
      sidebarOpen={narrow && drawerOpen}
      drawerCollapsed={props.drawerCollapsed}
      className={`workspace${props.drawerCollapsed ? ' history-collapsed' : ''}${narrow ? ' narrow' : ''}`}
      attributes={{
        'data-identity-scope': props.identityScope,
        'data-inspector-tab': props.inspectorTab,
        'data-find-open': props.findBarOpen || undefined,
      }}
    >
      {narrow && drawerOpen ? (
        <button type="button" className="drawer-scrim" aria-label={t('收起会话栏')} onClick={props.closeDrawer} />
      ) : null}
      <HistorySidebar {...props.sidebar} rail={<ActivityRail {...props.rail} />} />
      <main className="conversation-center" inert={(narrow && drawerOpen) || undefined}>
        {props.contextPanel}
        <WorkspaceHeader {...props.header} />
        <WorkspaceAlert {...props.alert} floatingNotice={props.settings !== null} />
        {props.attentionReturn ? <AttentionReturnBar {...props.attentionReturn} /> : null}
        {props.chat ? <ChatArea {...props.chat} /> : null}
        {props.settings ? <SettingsShell {...props.settings} /> : null}
      </main>
      {props.inspector}
      <DialogHost {...props.dialogs} />
    </WorkspaceLayout>
  );
}
