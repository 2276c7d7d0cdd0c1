// The left column: the activity rail beside the drawer pane with the history and the footer with
// the user and the live connection. In the narrow layout it is a drawer over the page.
import type { ReactNode, RefObject } from 'react';

import { t } from '../../shell/messages';
import { HistoryPane, type HistoryPaneProps } from '../history/HistoryPane';
import { type ConnectionLook, FOOTER_CONNECTION_TEXTS } from './connection-look';

export interface HistorySidebarProps {
  drawerRef: RefObject<HTMLElement | null>;
  narrow: boolean;
  drawerOpen: boolean;
  pane: Omit<HistoryPaneProps, 'narrow' | 'drawerOpen'>;
  userName: string;
  connection: ConnectionLook;
  /** The activity rail. */
  rail: ReactNode;
}

export function HistorySidebar(props: HistorySidebarProps) {
  const { narrow, drawerOpen, connection } = props;
  const text = t(FOOTER_CONNECTION_TEXTS[connection]);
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
        <HistoryPane {...props.pane} narrow={narrow} drawerOpen={drawerOpen} />
        <footer className="sidebar-footer">
          <span className="sidebar-user" data-testid="live-user">
            {props.userName}
          </span>
          <span
            className="connection-state"
            data-testid="live-connection"
            data-connected={connection === 'opening' ? 'opening' : connection === 'connected'}
            title={text}
          >
            {text}
          </span>
        </footer>
      </div>
    </aside>
  );
}
