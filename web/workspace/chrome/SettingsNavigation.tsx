// The settings shell's navigation: the way back to the conversation and one entry per settings
// view or dialog, grouped. Entries that only the owner may use, and entries whose dialog nobody
// provides, are left out.
import { ArrowLeft } from 'lucide-react';

import { t } from '../../shell/messages';
import type { SettingsView, WorkspaceDialog } from '../view/workspace-view';

export interface SettingsBadges {
  models: number;
  executionEnabled: boolean;
  readyPeers: number;
  attention: number;
  trash: number;
}

export interface SettingsNavigationProps {
  view: SettingsView;
  owner: boolean;
  badges: SettingsBadges;
  showChat: () => void;
  openView: (view: SettingsView) => void;
  openAttention: () => void;
  openDialog: (dialog: WorkspaceDialog) => void;
  /** Absent when no page provides the model connections dialog. */
  openModelConnections: (() => void) | undefined;
  /** Dialogs that can be opened here; the others are left out. */
  availableDialogs: ReadonlySet<WorkspaceDialog>;
}

interface NavEntry {
  id: string;
  label: string;
  select: () => void;
  current?: boolean;
  badge?: number;
  accent?: boolean;
  dot?: boolean;
}

interface NavGroup {
  label: string;
  preference?: boolean;
  entries: NavEntry[];
}

function entriesOf(props: SettingsNavigationProps): NavGroup[] {
  const { view, owner, badges, openView, availableDialogs } = props;
  const viewEntry = (id: SettingsView, label: string, extra: Partial<NavEntry> = {}): NavEntry => ({
    id,
    label,
    select: () => openView(id),
    current: view === id,
    ...extra,
  });
  const dialogEntry = (id: WorkspaceDialog, label: string): NavEntry[] =>
    availableDialogs.has(id) ? [{ id, label, select: () => props.openDialog(id) }] : [];
  return [
    {
      label: '设备与模型',
      entries: [
        viewEntry('models', '模型', { badge: badges.models }),
        ...(owner ? [viewEntry('execution', '执行与文件夹', { dot: badges.executionEnabled })] : []),
        viewEntry('network', '设备连接', { badge: badges.readyPeers }),
        viewEntry('diagnostics', '连接诊断'),
      ],
    },
    {
      label: '工作区管理',
      entries: [
        { id: 'attention', label: '待办中心', select: props.openAttention, current: view === 'attention', badge: badges.attention, accent: true },
        ...(owner ? [viewEntry('knowledge', '技能与记忆'), viewEntry('trash', '回收站', { badge: badges.trash })] : []),
      ],
    },
    {
      label: '常规与偏好',
      preference: true,
      entries: [
        ...(owner && props.openModelConnections ? [{ id: 'model-connections', label: '模型连接', select: props.openModelConnections }] : []),
        ...dialogEntry('shortcuts', '键盘与输入'),
        ...dialogEntry('language', '界面语言'),
        ...dialogEntry('about', '关于 Tarnwey'),
      ],
    },
  ];
}

export function SettingsNavigation(props: SettingsNavigationProps) {
  return (
    <nav className="settings-nav" aria-label={t('设备设置分类')}>
      <button type="button" className="settings-nav-back" onClick={props.showChat}>
        <ArrowLeft size={14} aria-hidden /> {t('返回会话')}
      </button>
      {entriesOf(props).map((group) =>
        group.entries.length === 0 ? null : (
          <div key={group.label} className={`settings-nav-group${group.preference ? ' preference' : ''}`}>
            <span className="settings-nav-group-label">{t(group.label)}</span>
            {group.entries.map((entry) => (
              <button
                key={entry.id}
                type="button"
                className="settings-nav-entry"
                data-nav={entry.id}
                aria-current={entry.current ? 'page' : undefined}
                onClick={entry.select}
              >
                <span>{t(entry.label)}</span>
                {entry.dot !== undefined ? <span className="status-dot" data-online={entry.dot} aria-hidden /> : null}
                {entry.badge ? <span className={`nav-badge${entry.accent ? ' accent' : ''}`}>{entry.badge}</span> : null}
              </button>
            ))}
          </div>
        ),
      )}
    </nav>
  );
}
