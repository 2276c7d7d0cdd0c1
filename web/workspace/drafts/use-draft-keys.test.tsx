import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { ConversationItem } from '../records/conversation-items';
import { type ConversationDraft, NEW_DRAFT_KEY, freshNewConversationDraft } from './draft-model';
import { useDraftKeys } from './use-draft-keys';

const item = (key: string) => ({ key }) as ConversationItem;

// A drafts store reduced to what the hook reads: the drafts and their change notices.
function fakeStore(initial: Record<string, ConversationDraft>) {
  let drafts = initial;
  const listeners = new Set<() => void>();
  return {
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    readDrafts: () => drafts,
    set(key: string, text: string) {
      drafts = { ...drafts, [key]: { ...freshNewConversationDraft(), text } };
      for (const listener of listeners) listener();
    },
  };
}

describe('the keys of drafts that hold something', () => {
  it('names listed conversations and "new", and changes only when a draft empties or fills', () => {
    const store = fakeStore({ 'local:gone': { ...freshNewConversationDraft(), text: 'kept for a trashed one' } });
    let renders = 0;
    const hook = renderHook(() => {
      renders += 1;
      return useDraftKeys(store, [item('local:a'), item('local:b')]);
    });
    expect([...hook.result.current]).toEqual([]);

    act(() => store.set('local:a', 'h'));
    const filled = hook.result.current;
    expect([...filled]).toEqual(['local:a']);
    const rendersBefore = renders;
    act(() => store.set('local:a', 'hello'));
    act(() => store.set(NEW_DRAFT_KEY, ''));
    expect(hook.result.current).toBe(filled);
    expect(renders).toBe(rendersBefore);

    act(() => store.set(NEW_DRAFT_KEY, 'n'));
    act(() => store.set('local:a', ''));
    expect([...hook.result.current]).toEqual([NEW_DRAFT_KEY]);
  });
});
