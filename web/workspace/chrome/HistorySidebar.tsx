// The left column: the activity rail beside the drawer pane with the history and the footer with
// the user and the live connection. In the narrow layout it is a drawer over the page.
import type { ReactNode, RefObject } from 'react';

import { t } from '../../shell/messages';
import { HistoryPane, type HistoryPaneProps } from '../history/HistoryPane';

export interface HistorySidebarProps {
  drawerRef: RefObject<HTMLElement | null>;
  narrow: boolean;
  drawerOpen: boolean;
  pane: Omit<HistoryPaneProps, 'narrow' | 'drawerOpen'>;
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
        <HistoryPane {...props.pane} narrow={narrow} drawerOpen={drawerOpen} />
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
