// One listed task file with its action menu (right click, the menu key, Shift+F10 or "more").
import { MoreHorizontal } from 'lucide-react';
import type { ReactNode } from 'react';

import type { TaskFile } from '../../records/task-files';
import { isDesktop } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { ContextMenu, type ContextMenuAction, useContextMenu } from '../../shell/widgets';
import { visibleName } from '../../shell/file-name';

export type TaskFileAction = 'open' | 'reveal' | 'save' | 'copy';

export interface TaskFileRowProps {
  file: TaskFile;
  ready: boolean;
  busy: boolean;
  action: (kind: TaskFileAction, file: TaskFile) => void;
  children: ReactNode;
}

export function taskFileMenu(ready: boolean, busy: boolean, desktop: boolean): { id: TaskFileAction; label: string; disabled: boolean; hint?: string }[] {
  const hint = !ready ? t('文件完整接收后可操作。') : !desktop ? t('请在桌面端操作本机文件。') : undefined;
  const local = busy || !ready || !desktop;
  return [
    { id: 'open', label: t('打开'), disabled: local, ...(hint ? { hint } : {}) },
    { id: 'reveal', label: t('在文件夹中打开'), disabled: local, ...(hint ? { hint } : {}) },
    { id: 'save', label: t('另存为…'), disabled: busy || !ready },
    { id: 'copy', label: t('复制路径'), disabled: local, ...(hint ? { hint } : {}) },
  ];
}

export function TaskFileRow({ file, ready, busy, action, children }: TaskFileRowProps) {
  const menu = useContextMenu(t('更多操作'));
  const actions: ContextMenuAction[] = taskFileMenu(ready, busy, isDesktop).map((entry) => ({
    ...entry,
    select: () => action(entry.id, file),
  }));
  return (
    <li
      className={`task-file-row is-${file.state}`}
      tabIndex={ready ? undefined : 0}
      onContextMenu={menu.context}
      onKeyDown={menu.keyboard}
    >
      <div className="task-file-row-body">{children}</div>
      <button
        type="button"
        className="context-more icon-button"
        aria-label={t('文件操作：{{name}}', { name: visibleName(file.name) })}
        {...menu.trigger}
      >
        <MoreHorizontal size={14} aria-hidden />
      </button>
      <ContextMenu menu={menu} label={t('文件操作')} actions={actions} />
    </li>
  );
}
