import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { ConversationItem } from '../records/conversation-items';
import { useSelection } from './use-selection';

const items = [{ key: 'task:a' }, { key: 'task:b' }] as ConversationItem[];

describe('a selection', () => {
  // An opening drawn as a transition and finished early by a key is applied twice: what belongs to
  // the selection (a menu opened by that key) must not end when the second application lands.
  it('given an opening counts once however often it is applied', () => {
    const { result } = renderHook(() => useSelection(items, () => undefined));
    const opening = {};
    act(() => result.current.setSelectedKey('task:a', opening));
    const once = result.current.generation;
    act(() => result.current.setSelectedKey('task:a', opening));
    expect(result.current.generation).toBe(once);
    expect(result.current.selectedKey).toBe('task:a');
  });

  it.each([
    ['the same key without an opening', undefined],
    ['the same key with another opening', {}],
  ])('chosen again counts again: %s', (_case, opening) => {
    const { result } = renderHook(() => useSelection(items, () => undefined));
    act(() => result.current.setSelectedKey('task:a', {}));
    const once = result.current.generation;
    act(() => result.current.setSelectedKey('task:a', opening));
    expect(result.current.generation).toBe(once + 1);
  });
});
