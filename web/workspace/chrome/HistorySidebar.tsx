// The left column: the new-conversation button, the conversation rows and the footer with the user,
// the live connection and the version. In the narrow layout it is a drawer over the page.
import { Plus } from 'lucide-react';
import type { RefObject } from 'react';

import { type DesktopVersion, SidebarVersion } from '../../shell/about';
import { t } from '../../shell/messages';
import { HistoryList } from '../HistoryList';
import type { ConversationItem } from '../records/conversation-items';

export interface HistorySidebarProps {
  drawerRef: RefObject<HTMLElement | null>;
  narrow: boolean;
  drawerOpen: boolean;
  items: readonly ConversationItem[];
  selectedKey: string | null;
  select: (item: ConversationItem) => void;
  newConversation: () => void;
  userName: string;
  connected: boolean;
  version: DesktopVersion;
  openAbout: () => void;
}

export function HistorySidebar(props: HistorySidebarProps) {
  const { narrow, drawerOpen, connected } = props;
  return (
    <aside
      ref={props.drawerRef}
      className={`history-sidebar${drawerOpen ? ' open' : ''}`}
      aria-label={t('会话')}
      {...(narrow && drawerOpen ? { role: 'dialog', 'aria-modal': true } : {})}
      inert={(narrow && !drawerOpen) || undefined}
    >
      <button type="button" className="new-conversation" onClick={props.newConversation}>
        <Plus size={14} aria-hidden /> {t('新会话')}
      </button>
      <HistoryList items={props.items} selectedKey={props.selectedKey} select={props.select} />
      <footer className="sidebar-footer">
        <span className="sidebar-user" data-testid="live-user">
          {props.userName}
        </span>
        <span
          className="connection-state"
          data-testid="live-connection"
          data-connected={connected}
          title={connected ? t('实时连接正常') : t('正在重连')}
        >
          {connected ? t('实时连接正常') : t('正在重连')}
        </span>
        <SidebarVersion version={props.version} onClick={props.openAbout} />
      </footer>
    </aside>
  );
}
