// The left column: the activity rail beside the drawer pane with the history. In the narrow layout
// it is a drawer over the page.
import type { ReactNode, RefObject } from 'react';

import { t } from '../../shell/messages';
import { HistoryPane, type HistoryPaneProps } from '../history/HistoryPane';

export interface HistorySidebarProps {
  drawerRef: RefObject<HTMLElement | null>;
  narrow: boolean;
  drawerOpen: boolean;
  pane: Omit<HistoryPaneProps, 'narrow' | 'drawerOpen'>;
  /** The activity rail. */
  rail: ReactNode;
}

export function HistorySidebar(props: HistorySidebarProps) {
  const { narrow, drawerOpen } = props;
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
      </div>
    </aside>
  );
}
