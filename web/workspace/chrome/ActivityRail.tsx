// The narrow activity rail at the side of the history drawer. The devices subsystem's activity
// panel fills it with this device's activity; until it is provided, the rail holds only the
// workspace's own entries: the brand, a new conversation and the history above, and the "更多"
// menu and the version below.
import { Command, Ellipsis, History, SquarePen } from 'lucide-react';

import { type DesktopVersion, SidebarVersion } from '../../shell/about';
import { t } from '../../shell/messages';
import { ContextMenu, type ContextMenuAction, useContextMenu } from '../../shell/widgets/ContextMenu';
import { useWorkspaceMounts } from '../mounts/mounts';
import { useWorkspaceNodeActivity } from '../mounts/node-activity';
import type { NodeActivityPanelProps } from '../mounts/mount-props';
import { shortcutLabel } from '../view/shortcut-label';
import type { WorkspaceDialog } from '../view/workspace-view';

export interface ActivityRailProps {
  /** What the activity panel reads; the rail adds its own two slots. */
  panel: Omit<NodeActivityPanelProps, 'layout' | 'topSlot' | 'bottomSlot'>;
  narrow: boolean;
  /** The drawer is collapsed to the rail (wide layout only). */
  drawerCollapsed: boolean;
  showChat: () => void;
  setDrawerCollapsed: (collapsed: boolean) => void;
  newConversation: () => void;
  openTrash: () => void;
  openDiagnostics: () => void;
  openDialog: (dialog: WorkspaceDialog) => void;
  openPalette: () => void;
  availableDialogs: ReadonlySet<WorkspaceDialog>;
  version: DesktopVersion;
}

function BrandSymbol() {
  return (
    <svg className="brand-symbol" viewBox="0 0 24 24" width={20} height={20} aria-hidden focusable="false">
      <defs>
        <linearGradient id="tarnwey-brand-gradient" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="var(--accent, #4f6df5)" />
          <stop offset="1" stopColor="var(--accent-ink, #7b4fd8)" />
        </linearGradient>
      </defs>
      <rect x="2" y="2" width="20" height="20" rx="6" fill="url(#tarnwey-brand-gradient)" />
      <path d="M7 8h10M12 8v9" stroke="#fff" strokeWidth="2.2" strokeLinecap="round" />
    </svg>
  );
}

function RailTop({ panel, narrow, drawerCollapsed, showChat, setDrawerCollapsed, newConversation }: ActivityRailProps) {
  const inChat = panel.view === 'chat';
  const newTitle = `${t('新会话')} · ${shortcutLabel('Shift + N')}`;
  return (
    <div className="rail-group rail-top">
      <button
        type="button"
        className="rail-button brand-button"
        title="Tarnwey"
        aria-label="Tarnwey"
        onClick={() => {
          showChat();
          if (!narrow) setDrawerCollapsed(false);
        }}
      >
        <BrandSymbol />
      </button>
      <button type="button" className="rail-button" aria-label={t('新会话')} title={newTitle} onClick={newConversation}>
        <SquarePen size={16} aria-hidden />
      </button>
      <span className="rail-separator" aria-hidden />
      <button
        type="button"
        className={`rail-button${inChat && !drawerCollapsed ? ' active' : ''}`}
        aria-label={t('历史会话')}
        title={t('历史会话')}
        aria-current={inChat ? 'page' : undefined}
        onClick={() => {
          if (!inChat) {
            showChat();
            setDrawerCollapsed(false);
          } else if (!narrow) setDrawerCollapsed(!drawerCollapsed);
        }}
      >
        <History size={16} aria-hidden />
      </button>
    </div>
  );
}

function RailBottom({ panel, openTrash, openDiagnostics, openDialog, openPalette, availableDialogs, version }: ActivityRailProps) {
  const menu = useContextMenu(t('更多'));
  const dialogAction = (id: WorkspaceDialog, label: string): ContextMenuAction[] =>
    availableDialogs.has(id) ? [{ id, label: t(label), select: () => openDialog(id) }] : [];
  const actions: ContextMenuAction[] = [
    ...(panel.owner ? [{ id: 'trash', label: t('回收站'), select: openTrash }] : []),
    { id: 'diagnostics', label: t('连接诊断'), select: openDiagnostics },
    ...dialogAction('shortcuts', '键盘与输入'),
    ...dialogAction('language', '界面语言'),
  ];
  return (
    <div className="rail-group rail-bottom">
      <button
        type="button"
        className="rail-button rail-quick-access"
        aria-label={t('快速访问')}
        title={`${t('快速访问')} · ${shortcutLabel('K')}`}
        onClick={openPalette}
      >
        <Command size={16} aria-hidden />
      </button>
      <button
        type="button"
        className="rail-button"
        aria-label={t('更多')}
        aria-current={panel.view === 'trash' ? 'page' : undefined}
        {...menu.trigger}
      >
        <Ellipsis size={16} aria-hidden />
      </button>
      <ContextMenu menu={menu} label={t('更多')} actions={actions} />
      <div className="rail-version">
        <SidebarVersion version={version} onClick={() => openDialog('about')} />
      </div>
    </div>
  );
}

export function ActivityRail(props: ActivityRailProps) {
  const { NodeActivityPanel } = useWorkspaceMounts();
  const activity = useWorkspaceNodeActivity();
  const top = <RailTop {...props} />;
  const bottom = <RailBottom {...props} />;
  if (NodeActivityPanel) {
    return <NodeActivityPanel key={props.panel.identity} layout="rail" {...props.panel} activity={activity} topSlot={top} bottomSlot={bottom} />;
  }
  return (
    <nav className="workbench-rail activity-rail" aria-label={t('历史会话')}>
      {top}
      <div className="rail-fill" />
      {bottom}
    </nav>
  );
}
