// The left column: the activity rail beside the drawer pane with the new-conversation button, the
// conversation rows and the footer with the user and the live connection. In the narrow layout it
// is a drawer over the page.
import { Plus } from 'lucide-react';
import type { ReactNode, RefObject } from 'react';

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
  /** The activity rail. */
  rail: ReactNode;
}

export function HistorySidebar(props: HistorySidebarProps) {
  const { narrow, drawerOpen, connected } = props;
  return (
    <aside
      ref={props.drawerRef}
      id="conversation-history-sidebar"
      className={`conversation-sidebar history-graphite workbench-sidebar history-sidebar${drawerOpen ? ' open' : ''}`}
      aria-label={t('历史会话')}
      {...(narrow && drawerOpen ? { role: 'dialog', 'aria-modal': true } : {})}
      inert={(narrow && !drawerOpen) || undefined}
    >
      {props.rail}
      <div className="drawer-pane">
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
        </footer>
      </div>
    </aside>
  );
}
