// The centre column's header: the ways to the history drawer (or back to the conversation), the
// heading, the conversation tools, the theme, the inspector rail toggle and the connection state.
import { ArrowLeft, Ellipsis, GitCompare, Menu, PanelLeftClose, PanelLeftOpen, PanelRight, Search } from 'lucide-react';
import type { RefObject } from 'react';

import { t } from '../../shell/messages';
import { ThemeControl } from '../../shell/ThemeControl';
import { ContextMenu, type ContextMenuAction, useContextMenu } from '../../shell/widgets/ContextMenu';
import { shortcutLabel } from '../view/shortcut-label';
import { ConnectionDot } from './ConnectionDot';
import { HeaderHeading, type HeaderHeadingProps } from './HeaderHeading';

export interface HeaderTools {
  /** Opens the find bar; null without a selection. */
  find: (() => void) | null;
  /** Shows the project changes; null when there is no review project or the user is not the owner. */
  changes: (() => void) | null;
  /** The conversation's menu: its context panel and its export; null without a selection. */
  conversation: { openContext: () => void; openExport: () => void } | null;
}

export interface WorkspaceHeaderProps extends HeaderHeadingProps {
  narrow: boolean;
  drawerOpen: boolean;
  openerRef: RefObject<HTMLButtonElement | null>;
  openDrawer: () => void;
  /** The wide layout's drawer is collapsed to the rail. */
  drawerCollapsed: boolean;
  toggleDrawer: () => void;
  showChat: () => void;
  /** The conversation view's tools; null in a settings view. */
  tools: HeaderTools | null;
  railToggle: { open: boolean; queueCount: number; toggle: () => void } | null;
  /** The live stream is connected. */
  live: boolean;
}

function railLabel(open: boolean, queueCount: number): string {
  if (open) return t('收起工作台检视');
  return `${t('展开工作台检视')}${queueCount > 0 ? ` · ${t('{{count}} 项待执行', { count: queueCount })}` : ''}`;
}

function ConversationMenu({ openContext, openExport }: NonNullable<HeaderTools['conversation']>) {
  const menu = useContextMenu(t('更多会话操作'));
  const actions: ContextMenuAction[] = [
    { id: 'context', label: t('会话上下文'), select: openContext },
    { id: 'export', label: t('导出会话'), select: openExport },
  ];
  return (
    <>
      <button type="button" className="workspace-tool" aria-label={t('更多会话操作')} {...menu.trigger}>
        <Ellipsis size={16} aria-hidden />
      </button>
      <ContextMenu menu={menu} label={t('更多会话操作')} actions={actions} />
    </>
  );
}

export function WorkspaceHeader(props: WorkspaceHeaderProps) {
  const { railToggle, tools, settingsView } = props;
  const inChat = settingsView === null;
  const drawerLabel = props.drawerCollapsed ? t('打开会话栏') : t('收起会话栏');
  return (
    <header className={`conversation-header workspace-header${inChat ? '' : ' settings-header'}`}>
      {props.narrow ? (
        <button
          ref={props.openerRef}
          type="button"
          className="mobile-nav"
          aria-label={t('打开会话栏')}
          aria-expanded={props.drawerOpen}
          aria-controls="conversation-history-sidebar"
          onClick={props.openDrawer}
        >
          <Menu size={16} aria-hidden />
        </button>
      ) : null}
      {inChat ? (
        <button
          type="button"
          className="workspace-tool drawer-toggle"
          aria-label={drawerLabel}
          title={`${drawerLabel} · ${shortcutLabel('B')}`}
          onClick={props.toggleDrawer}
        >
          {props.drawerCollapsed ? <PanelLeftOpen size={16} aria-hidden /> : <PanelLeftClose size={16} aria-hidden />}
        </button>
      ) : (
        <button type="button" className="workspace-tool back-button" aria-label={t('返回会话')} onClick={props.showChat}>
          <ArrowLeft size={16} aria-hidden />
        </button>
      )}
      <HeaderHeading headingRef={props.headingRef} title={props.title} settingsView={settingsView} conversation={props.conversation} />
      {tools ? (
        <div className="workspace-tools">
          {tools.find ? (
            <button type="button" className="workspace-tool" title={t('在当前会话中查找')} onClick={tools.find}>
              <Search size={15} aria-hidden />
              <span>{t('查找')}</span>
            </button>
          ) : null}
          {tools.changes ? (
            <button type="button" className="workspace-tool" title={t('查看项目改动')} onClick={tools.changes}>
              <GitCompare size={15} aria-hidden />
              <span>{t('改动')}</span>
            </button>
          ) : null}
          {tools.conversation ? <ConversationMenu {...tools.conversation} /> : null}
        </div>
      ) : null}
      <ThemeControl />
      {railToggle ? (
        <button
          type="button"
          className="rail-toggle"
          aria-label={railLabel(railToggle.open, railToggle.queueCount)}
          title={`${railToggle.open ? t('收起工作台检视') : t('展开工作台检视')} · ${shortcutLabel('J')}`}
          onClick={railToggle.toggle}
        >
          <PanelRight size={16} aria-hidden />
          {!railToggle.open && railToggle.queueCount > 0 ? <span className="count-badge">{railToggle.queueCount}</span> : null}
        </button>
      ) : null}
      <span className="connection-status" data-testid="live-connection" data-online={props.live}>
        <ConnectionDot online={props.live} />
        <span className="connection-text">{props.live ? t('已连接') : t('正在重连')}</span>
      </span>
    </header>
  );
}
