// The selected conversation, with a synchronous mirror for replies that arrive after the user moved
// on, and the vanish rule: a selection that named an item and lost it falls back to the new
// conversation; a key that never named an item (just created, not in the snapshot yet) stays.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { ConversationItem } from '../records/conversation-items';

export interface Selection {
  selectedKey: string | null;
  selected: ConversationItem | undefined;
  /** A key is selected that no item has yet. */
  awaited: boolean;
  /** Counts the selections, the same key chosen again included: what belongs to one selection ends with it. */
  generation: number;
  /**
   * Selects `key`. A selection given an `opening` counts once however often it is applied: a
   * transition and the synchronous update that finishes it early are one selection.
   */
  setSelectedKey: (key: string | null, opening?: object) => void;
  /** The opening the selection came from, if any. */
  opening: object | null;
  currentSelection: () => string | null;
}

interface SelectionState {
  key: string | null;
  generation: number;
  opening: object | null;
}

export function useSelection(items: readonly ConversationItem[], onVanished: () => void): Selection {
  const [{ key: selectedKey, generation, opening }, setSelection] = useState<SelectionState>({ key: null, generation: 0, opening: null });
  const mirror = useRef<string | null>(null);
  const lastPresentKey = useRef<string | null>(null);
  const vanished = useRef(onVanished);
  vanished.current = onVanished;

  const selected = useMemo(
    () => (selectedKey === null ? undefined : items.find((item) => item.key === selectedKey)),
    [items, selectedKey],
  );
  const setSelectedKey = useCallback((key: string | null, opening?: object) => {
    mirror.current = key;
    setSelection((current) =>
      opening !== undefined && current.opening === opening ? current : { key, generation: current.generation + 1, opening: opening ?? null },
    );
  }, []);
  const currentSelection = useCallback(() => mirror.current, []);

  useEffect(() => {
    if (selected) lastPresentKey.current = selected.key;
    else if (selectedKey !== null && lastPresentKey.current === selectedKey) vanished.current();
  }, [selected, selectedKey]);

  return { selectedKey, selected, awaited: selectedKey !== null && !selected, generation, opening, setSelectedKey, currentSelection };
}
