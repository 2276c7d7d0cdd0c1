// The head of a directory group: the toggle with the folder's name and count, and the menu that
// names the folder locally, copies its path or opens it.
import { ChevronRight, Copy, Folder, FolderOpen, MoreHorizontal, Tag } from 'lucide-react';

import { isDesktop, openProjectDirectory } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { ContextMenu, type ContextMenuAction, useContextMenu } from '../../shell/widgets';
import { mayCarryAlias } from '../records/conversation-directory';
import type { DirectoryGroup } from './history-groups';

export interface DirectoryGroupHeadProps {
  group: DirectoryGroup;
  expanded: boolean;
  busy: boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  copied: () => void;
  toggle: (key: string) => void;
  alias: (directory: { key: string; label: string; name: string }) => void;
}


export const DirectoryGroupHead = memoLocalised(function DirectoryGroupHead({ group, expanded, busy, perform, copied, toggle, alias }: DirectoryGroupHeadProps) {
  const menu = useContextMenu(t('更多操作'));
  const local = group.key.startsWith('local:');
  const localOnly = t('仅本机工作目录提供完整路径。');
  const actions: ContextMenuAction[] = [
    {
      id: 'alias',
      label: t('设置目录别名'),
      icon: <Tag size={14} />,
      disabled: busy || !mayCarryAlias(group.key),
      select: () => alias({ key: group.key, label: group.label, name: group.name }),
    },
    {
      id: 'copy',
      label: t('复制完整路径'),
      icon: <Copy size={14} />,
      disabled: !local,
      ...(local ? {} : { hint: localOnly }),
      select: () =>
        void perform(async () => {
          try {
            await navigator.clipboard.writeText(group.label);
          } catch {
            throw new Error(t('复制失败，请重试。'));
          }
          copied();
        }),
    },
    {
      id: 'open',
      label: t('打开文件夹'),
      icon: <FolderOpen size={14} />,
      disabled: !local || !isDesktop,
      ...(!local ? { hint: localOnly } : !isDesktop ? { hint: t('请在桌面端打开本机文件夹。') } : {}),
      select: () => void perform(() => openProjectDirectory(group.label)),
    },
  ];
  return (
    <div className="history-directory-heading" onContextMenu={menu.context} onKeyDown={menu.keyboard}>
      <button
        type="button"
        className="history-directory-toggle"
        title={`${group.name}\n${group.label}`}
        aria-expanded={expanded}
        onClick={() => toggle(group.key)}
      >
        <ChevronRight size={12} className="history-directory-chevron" aria-hidden />
        <Folder size={13} aria-hidden />
        <span className="history-directory-name">{group.name}</span>
        <small>{group.items.length}</small>
      </button>
      <button type="button" className="context-more icon-button" aria-label={t('目录操作：{{name}}', { name: group.name })} {...menu.trigger}>
        <MoreHorizontal size={14} aria-hidden />
      </button>
      <ContextMenu menu={menu} label={t('目录操作')} actions={actions} />
    </div>
  );
});
