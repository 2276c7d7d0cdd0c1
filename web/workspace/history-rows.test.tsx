import { renderHook, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import { applyLoadedSnapshot, applyTaskStream } from '../shell/live/snapshot';
import { makeBootstrap, makeTask, streamedMessage, uuid } from '../records/test-support/records';
import { HistoryList } from './HistoryList';
import type { ConversationItem } from './records/conversation-items';
import { useConversationItems } from './use-conversation-items';

const tasks = Array.from({ length: 200 }, (_, index) =>
  makeTask({ id: uuid(index + 1), title: `Task ${index}`, sessionID: 's', runAfter: 1, messages: [streamedMessage(`m${index}`, 'Hi', 1)] }),
);

describe('a streamed chunk at scale', () => {
  it('keeps every other conversation item as the same object, and an unchanged reload as the same list', () => {
    const first = makeBootstrap({ tasks });
    const hook = renderHook(({ data }: { data: Bootstrap }) => useConversationItems(data), { initialProps: { data: first } });
    const before = hook.result.current;

    const streamed = applyTaskStream(first, { taskID: uuid(7), sessionID: 's', runAfter: 1, message: streamedMessage('m6', 'Hi there', 2) })!;
    hook.rerender({ data: streamed });
    const after = hook.result.current;
    const changed = after.filter((item, index) => item !== before[index]).map((item) => item.key);
    expect(changed).toEqual([`local:${uuid(7)}`]);

    hook.rerender({ data: applyLoadedSnapshot(streamed, JSON.parse(JSON.stringify(streamed)) as Bootstrap) });
    expect(hook.result.current).toBe(after);
  });

  it('re-renders only the row whose item changed', () => {
    const items: ConversationItem[] = tasks.slice(0, 50).map((task) => ({
      key: `local:${task.id}`, title: task.title, description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [], localTask: task,
    }));
    const select = () => undefined;
    const view = render(<HistoryList items={items} selectedKey={null} select={select} />);
    const next = items.map((item, index) => (index === 3 ? { ...item, localTask: makeTask({ title: 'changed' }) } : item));
    // Count how often the unchanged rows read their item while rendering.
    let reads = 0;
    for (const item of items) {
      const title = item.title;
      Object.defineProperty(item, 'title', { get: () => (reads += 1, title) });
    }
    view.rerender(<HistoryList items={next} selectedKey={null} select={select} />);
    expect(reads).toBe(0);
    expect(view.container.querySelectorAll('.conversation-row')[3]?.textContent).toBe('Task 3');
    expect(view.container.querySelectorAll('.conversation-row')).toHaveLength(50);
  });
});
