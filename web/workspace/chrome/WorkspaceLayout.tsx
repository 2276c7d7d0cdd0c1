// The frame of the whole workspace: a grid of the history sidebar, the centre column and, when
// open, the inspector rail, with the two sidebars resizable and their widths kept per user.
import { type CSSProperties, type ReactNode, useRef } from 'react';

import { t } from '../../shell/messages';
import { type SidebarSide, computeSidebarLayout, sideMaximum, sideWidth, sidebarWidthLimits } from '../layout/sidebar-layout';
import { useLayoutWidth } from '../layout/use-layout-width';
import { type ResizeHandlers, useSidebarResize } from '../layout/use-sidebar-resize';
import { useSidebarWidths } from '../layout/use-sidebar-widths';

export interface WorkspaceLayoutProps {
  /** The inspector rail is shown. */
  hasNetwork: boolean;
  /** The narrow layout's drawer is open. */
  sidebarOpen: boolean;
  drawerCollapsed?: boolean;
  children: ReactNode;
  /** Classes and data attributes the workspace adds to the frame. */
  className?: string;
  attributes?: Record<`data-${string}`, string | boolean | undefined>;
}

const HANDLE_LABELS: Record<SidebarSide, string> = {
  history: '调整历史会话栏宽度',
  network: '调整配对机器栏宽度',
};
const HANDLE_CONTROLS: Record<SidebarSide, string> = {
  history: 'conversation-history-sidebar',
  network: 'conversation-network-sidebar',
};

function ResizeHandle({ side, width, maximum, handlers }: { side: SidebarSide; width: number; maximum: number; handlers: ResizeHandlers }) {
  return (
    <div
      className={`sidebar-resize-handle ${side}`}
      role="separator"
      aria-orientation="vertical"
      tabIndex={0}
      aria-label={t(HANDLE_LABELS[side])}
      aria-controls={HANDLE_CONTROLS[side]}
      aria-valuemin={sidebarWidthLimits[side].min}
      aria-valuemax={maximum}
      aria-valuenow={width}
      aria-valuetext={t('{{width}} 像素', { width })}
      title={t('拖动调整宽度；双击或按 Enter 恢复默认')}
      {...handlers}
    />
  );
}

export function WorkspaceLayout({ hasNetwork, sidebarOpen, drawerCollapsed = false, children, className = '', attributes }: WorkspaceLayoutProps) {
  const frameRef = useRef<HTMLDivElement>(null);
  const viewportWidth = useLayoutWidth(frameRef);
  const widths = useSidebarWidths();
  const layout = computeSidebarLayout(viewportWidth, hasNetwork, widths.widths);
  const { resizing, handlers } = useSidebarResize({ frameRef, layout, viewportWidth, hasNetwork, widths });
  const classes = [
    'conversation-shell',
    hasNetwork && 'with-network',
    sidebarOpen && 'sidebar-open',
    drawerCollapsed && 'drawer-collapsed',
    resizing && 'is-resizing',
    className,
  ].filter(Boolean);
  const style = {
    '--history-width': `${layout.history}px`,
    '--network-width': `${layout.network}px`,
    '--workspace-center-min': `${layout.minimumCenter}px`,
  } as CSSProperties;
  const handle = (side: SidebarSide) => (
    <ResizeHandle side={side} width={sideWidth(layout, side)} maximum={sideMaximum(layout, side)} handlers={handlers(side)} />
  );
  return (
    <div ref={frameRef} className={classes.join(' ')} style={style} {...attributes}>
      {children}
      {drawerCollapsed ? null : handle('history')}
      {hasNetwork ? handle('network') : null}
      {widths.saveFailed ? (
        <div className="sidebar-width-failure" role="status">
          <span>{t('侧栏宽度暂未保存')}</span>
          <button type="button" onClick={widths.retry}>
            {t('重试')}
          </button>
        </div>
      ) : null}
    </div>
  );
}
