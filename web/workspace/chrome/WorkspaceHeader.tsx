// The centre column's header: the narrow layout's drawer button, the heading with the title (a
// button that starts the in-place rename) and the inspector rail toggle.
import { Menu, PanelRight } from 'lucide-react';
import type { RefObject } from 'react';

import { t } from '../../shell/messages';
import { InlineTitleEditor } from '../InlineTitleEditor';

export interface WorkspaceHeaderProps {
  narrow: boolean;
  drawerOpen: boolean;
  openerRef: RefObject<HTMLButtonElement | null>;
  openDrawer: () => void;
  headingRef: RefObject<HTMLHeadingElement | null>;
  title: string;
  /** The title can be renamed here (the chat view with a selected conversation). */
  renamable: boolean;
  renaming: string | null;
  startRename: () => void;
  commitRename: (text: string) => void;
  cancelRename: () => void;
  railToggle: { open: boolean; queueCount: number; toggle: () => void } | null;
}

function railLabel(open: boolean, queueCount: number): string {
  if (open) return t('收起工作台检视');
  return `${t('展开工作台检视')}${queueCount > 0 ? ` · ${t('{{count}} 项待执行', { count: queueCount })}` : ''}`;
}

export function WorkspaceHeader(props: WorkspaceHeaderProps) {
  const { railToggle } = props;
  return (
    <header className="workspace-header">
      {props.narrow ? (
        <button
          ref={props.openerRef}
          type="button"
          className="mobile-nav"
          aria-label={t('会话')}
          aria-expanded={props.drawerOpen}
          onClick={props.openDrawer}
        >
          <Menu size={16} aria-hidden />
        </button>
      ) : null}
      {props.renaming !== null ? (
        <InlineTitleEditor initialTitle={props.renaming} commit={props.commitRename} cancel={props.cancelRename} />
      ) : (
        <h1 ref={props.headingRef} tabIndex={-1}>
          {props.renamable ? (
            <button type="button" className="title-button" title={`${props.title} · ${t('点击原地重命名')}`} onClick={props.startRename}>
              {props.title}
            </button>
          ) : (
            props.title
          )}
        </h1>
      )}
      {railToggle ? (
        <button
          type="button"
          className="rail-toggle"
          aria-label={railLabel(railToggle.open, railToggle.queueCount)}
          title={`${railToggle.open ? t('收起工作台检视') : t('展开工作台检视')} · Ctrl + J`}
          onClick={railToggle.toggle}
        >
          <PanelRight size={16} aria-hidden />
          {!railToggle.open && railToggle.queueCount > 0 ? <span className="count-badge">{railToggle.queueCount}</span> : null}
        </button>
      ) : null}
    </header>
  );
}
