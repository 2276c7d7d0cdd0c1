import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { ConversationItem } from '../records/conversation-items';
import { useFindBar } from './use-find-bar';

const item: ConversationItem = {
  key: 'local:t1',
  title: 'Weekly report',
  description: 'Write the report, then check the report',
  createdAt: '',
  updatedAt: '',
  sourceNodeID: null,
  incoming: false,
  attempts: [],
};

describe('the find bar', () => {
  it('makes the first match the active one until the user steps to another', () => {
    const hook = renderHook(({ open }) => useFindBar(open, item), { initialProps: { open: true } });
    act(() => hook.result.current.setQuery('report'));
    const [first, second] = hook.result.current.matches;
    expect(second).toBeDefined();
    expect(hook.result.current.activeID).toBe(first!.id);
    expect(hook.result.current.searchMatch).toMatchObject({ id: first!.id, query: 'report' });

    act(() => hook.result.current.select(second!));
    expect(hook.result.current.searchMatch).toMatchObject({ id: second!.id });
    // A new query starts again from its own first match.
    act(() => hook.result.current.setQuery('check'));
    expect(hook.result.current.searchMatch).toMatchObject({ id: hook.result.current.matches[0]!.id, query: 'check' });

    hook.rerender({ open: false });
    expect(hook.result.current.searchMatch).toBeNull();
  });
});
