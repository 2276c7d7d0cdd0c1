// Brings a marked row into view before paint: centred when it lies outside the list, flashed, and
// focused in the narrow drawer. A row not drawn yet keeps the mark for a later pass.
import { type RefObject, useLayoutEffect } from 'react';

import { prefersReducedMotion } from '../../shell/view-transition';
import type { WorkspaceView } from '../view/workspace-view';
import type { HistoryLayout } from './history-groups';

export interface KeepInViewInput {
  listRef: RefObject<HTMLElement | null>;
  layout: HistoryLayout;
  view: WorkspaceView;
  selectedKey: string | null;
  scrollMark: string | null;
  clearMark: () => void;
  narrow: boolean;
  drawerOpen: boolean;
}

/** The list offset that centres a row, or null when the row is already inside the visible area. */
export function centredOffset(list: { top: number; height: number; scrollTop: number }, row: { top: number; height: number }): number | null {
  if (row.top >= list.top && row.top + row.height <= list.top + list.height) return null;
  return list.scrollTop + row.top - list.top - (list.height - row.height) / 2;
}

export function useKeepSelectedInView({ listRef, layout, view, selectedKey, scrollMark, clearMark, narrow, drawerOpen }: KeepInViewInput): void {
  useLayoutEffect(() => {
    if (view !== 'chat' || scrollMark === null || scrollMark !== selectedKey || (narrow && !drawerOpen)) return;
    const list = listRef.current;
    const row = list ? [...list.querySelectorAll<HTMLElement>('[data-conversation-key]')].find((each) => each.dataset.conversationKey === scrollMark) : undefined;
    if (!list || !row) return;
    const reduced = prefersReducedMotion();
    const listBox = list.getBoundingClientRect();
    const rowBox = row.getBoundingClientRect();
    const offset = centredOffset({ top: listBox.top, height: listBox.height, scrollTop: list.scrollTop }, { top: rowBox.top, height: rowBox.height });
    if (offset !== null) list.scrollTo({ top: offset, behavior: reduced ? 'instant' : 'smooth' });
    const button = row.querySelector<HTMLElement>('.conversation-item');
    if (button && !reduced && typeof button.animate === 'function') {
      button.animate(
        [
          { background: 'color-mix(in srgb, var(--history-identity, var(--accent)) 23%, var(--sidebar))' },
          { background: 'var(--selection, var(--surface))' },
        ],
        { duration: 620, easing: 'ease-out' },
      );
    }
    if (narrow && drawerOpen) button?.focus({ preventScroll: true });
    clearMark();
  });
}
