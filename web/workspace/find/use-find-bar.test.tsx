import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';

import { makeTask, streamedMessage } from '../../records/test-support/records';
import { createLiveMessages } from '../../shell/live/live-messages';
import { LiveMessagesProvider } from '../../shell/live/use-live-messages';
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

  it('finds in a reply streamed since the snapshot, as the transcript shows it', () => {
    const task = makeTask({ messages: [streamedMessage('reply', 'The first lines', 1)] });
    const local: ConversationItem = { ...item, localTask: task };
    const live = createLiveMessages();
    const wrapper = ({ children }: { children: ReactNode }) => <LiveMessagesProvider value={live}>{children}</LiveMessagesProvider>;
    const hook = renderHook(() => useFindBar(true, local), { wrapper });
    act(() => hook.result.current.setQuery('zebra'));
    expect(hook.result.current.matches).toEqual([]);

    const stream = (text: string, version: number) =>
      act(() => live.apply([{ taskID: task.id, sessionID: task.sessionID, runAfter: task.runAfter, message: streamedMessage('reply', text, version) }]));
    stream('The first lines, then a zebra', 2);
    expect(hook.result.current.matches.map((match) => match.text)).toEqual(['The first lines, then a zebra']);
    const found = hook.result.current.matches;
    // A delta that moves no match keeps the matches as they were.
    stream('The first lines, then a zebra and more', 3);
    expect(hook.result.current.matches).toBe(found);
  });
});
