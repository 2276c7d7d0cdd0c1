// Ctrl+F and F3 on the document while the chat view shows a conversation.
import { useEffect, useRef } from 'react';

import { useDocumentComposition } from '../palette/use-document-composition';
import type { SearchHit } from '../search/search-hits';
import { isOverlayOpen } from '../layout/workspace-keys';
import { findKey, neighbourMatch } from './find-rules';

export interface FindShortcuts {
  /** Opens the find bar and gives it the focus. */
  open: () => void;
  active: boolean;
  matches: readonly SearchHit[];
  activeID: string | null;
  select: (match: SearchHit) => void;
  enabled: boolean;
  blocked: boolean;
}

export function useFindShortcuts(input: FindShortcuts): void {
  const latest = useRef(input);
  latest.current = input;
  const composing = useDocumentComposition();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const now = latest.current;
      if (!now.enabled || now.blocked || composing.current) return;
      // The overlay look-up is left for a find key: it costs a style pass on every keystroke.
      const key = findKey(event, now.active);
      if (!key || isOverlayOpen()) return;
      event.preventDefault();
      if (key === 'open') {
        now.open();
        return;
      }
      const next = neighbourMatch(now.matches, now.activeID, key === 'next' ? 1 : -1);
      if (next) now.select(next);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [composing]);
}
