// The history's groups and rows, drawn only near the viewport: with thousands of conversations the
// list keeps a few dozen rows in the page, plus the selected row and the row being scrolled to, so
// that keeping them in view and focusing them always finds them.
import { type ReactNode, type RefObject, useEffect, useMemo, useState } from 'react';

import { type HistoryLayout, type PlacedGroup, firstRowEndingAfter } from './history-groups';
import type { ConversationItem } from '../records/conversation-items';
import { memoLocalised } from '../../shell/localised-memo';

/** Drawn beyond each edge of the viewport, so that a short scroll shows rows already there. */
const OVERSCAN_PX = 480;
/** Until the list has measured itself. */
const INITIAL_VIEWPORT_PX = 1_200;

export interface HistoryListProps {
  layout: HistoryLayout;
  /** Rows drawn wherever they are: the selected one and the one to scroll into view. */
  keptKeys: readonly (string | null)[];
  listRef: RefObject<HTMLDivElement | null>;
  renderHead: (group: PlacedGroup) => ReactNode;
  renderRow: (item: ConversationItem, top: number, height: number) => ReactNode;
}

interface Viewport {
  top: number;
  height: number;
}

function useViewport(listRef: RefObject<HTMLDivElement | null>): Viewport {
  const [viewport, setViewport] = useState<Viewport>({ top: 0, height: INITIAL_VIEWPORT_PX });
  useEffect(() => {
    const list = listRef.current;
    if (!list) return undefined;
    let frame = 0;
    const measure = () => {
      frame = 0;
      setViewport((current) =>
        current.top === list.scrollTop && current.height === list.clientHeight ? current : { top: list.scrollTop, height: list.clientHeight },
      );
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    list.addEventListener('scroll', schedule, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    observer?.observe(list);
    return () => {
      cancelAnimationFrame(frame);
      list.removeEventListener('scroll', schedule);
      observer?.disconnect();
    };
  }, [listRef]);
  return viewport;
}

function rowIndexes(group: PlacedGroup, from: number, to: number, kept: ReadonlySet<string>): number[] {
  const indexes: number[] = [];
  const start = firstRowEndingAfter(group.rowTops, group.rowHeights, from - group.top);
  for (let index = start; index < group.rowTops.length && group.top + group.rowTops[index]! < to; index += 1) indexes.push(index);
  if (kept.size > 0) {
    group.group.items.forEach((item, index) => {
      if (index < group.rowTops.length && kept.has(item.key) && !indexes.includes(index)) indexes.push(index);
    });
  }
  return indexes;
}

export const HistoryList = memoLocalised(function HistoryList({ layout, keptKeys, listRef, renderHead, renderRow }: HistoryListProps) {
  const viewport = useViewport(listRef);
  const from = viewport.top - OVERSCAN_PX;
  const to = viewport.top + viewport.height + OVERSCAN_PX;
  const kept = useMemo(() => new Set(keptKeys.filter((key): key is string => key !== null)), [keptKeys]);
  return (
    <div ref={listRef} className="history-list" tabIndex={-1}>
      <div className="history-list-space" style={{ height: layout.height }}>
        {layout.groups.map((placed) => {
          const near = placed.top < to && placed.top + placed.height > from;
          const holdsKept = kept.size > 0 && placed.expanded && placed.group.items.some((item) => kept.has(item.key));
          if (!near && !holdsKept) return null;
          return (
            <section
              key={placed.group.key}
              className="history-directory-group"
              aria-label={placed.group.name}
              style={{ top: placed.top, height: placed.height }}
            >
              {renderHead(placed)}
              {placed.expanded ? (
                <ul className="history-group-rows" role="list">
                  {rowIndexes(placed, from, to, kept).map((index) =>
                    renderRow(placed.group.items[index]!, placed.rowTops[index]!, placed.rowHeights[index]!),
                  )}
                </ul>
              ) : null}
            </section>
          );
        })}
      </div>
    </div>
  );
});
