// Coming back to the attention view from a conversation opened there: the view shows again at the
// offset it was last scrolled to, with focus on the item the conversation was opened from (else on
// the chosen filter), once the attention controller has its snapshot and before the next paint.
import { type RefObject, useCallback, useLayoutEffect, useMemo, useRef } from 'react';

import type { WorkspaceView } from '../view/workspace-view';

export interface AttentionReturn {
  /** Remembers the attention view's scroll offset as the user scrolls it. */
  rememberScroll: (offset: number) => void;
  /** Remembers the attention item a conversation is being opened from. */
  rememberItem: (attentionItemKey: string | undefined) => void;
  /** Marks that the attention view is being returned to. */
  markReturn: () => void;
}

function focusTarget(viewport: HTMLElement, itemKey: string | null): HTMLElement | null {
  const items = itemKey === null ? [] : [...viewport.querySelectorAll<HTMLElement>('[data-attention-key]')];
  const item = items.find((element) => element.dataset.attentionKey === itemKey);
  return item ?? viewport.querySelector<HTMLElement>('.attention-filters [aria-pressed="true"]');
}

export function useAttentionReturn(view: WorkspaceView, hasSnapshot: boolean, viewport: RefObject<HTMLElement | null>): AttentionReturn {
  const offset = useRef(0);
  const itemKey = useRef<string | null>(null);
  const returning = useRef(false);

  useLayoutEffect(() => {
    const box = viewport.current;
    if (!returning.current || view !== 'attention' || !hasSnapshot || !box) return;
    returning.current = false;
    box.scrollTop = offset.current;
    focusTarget(box, itemKey.current)?.focus({ preventScroll: true });
  }, [view, hasSnapshot, viewport]);

  const rememberScroll = useCallback((value: number) => {
    offset.current = value;
  }, []);
  const rememberItem = useCallback((key: string | undefined) => {
    itemKey.current = key ?? null;
  }, []);
  const markReturn = useCallback(() => {
    returning.current = true;
  }, []);
  return useMemo(() => ({ rememberScroll, rememberItem, markReturn }), [rememberScroll, rememberItem, markReturn]);
}
