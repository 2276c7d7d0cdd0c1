// The conversation rows of the history sidebar. Each row is memoised on its item, so a streamed
// chunk or a keystroke re-renders only the rows whose item or selection changed, even with
// thousands of conversations.
import { memo } from 'react';

import type { ConversationItem } from './records/conversation-items';

export interface HistoryListProps {
  items: readonly ConversationItem[];
  selectedKey: string | null;
  select: (item: ConversationItem) => void;
}

interface HistoryRowProps {
  item: ConversationItem;
  selected: boolean;
  select: (item: ConversationItem) => void;
}

export const HistoryRow = memo(function HistoryRow({ item, selected, select }: HistoryRowProps) {
  return (
    <li>
      <button type="button" className="conversation-row" aria-current={selected ? 'page' : undefined} onClick={() => select(item)}>
        {item.title}
      </button>
    </li>
  );
});

export const HistoryList = memo(function HistoryList({ items, selectedKey, select }: HistoryListProps) {
  return (
    <ul className="history-list">
      {items.map((item) => (
        <HistoryRow key={item.key} item={item} selected={item.key === selectedKey} select={select} />
      ))}
    </ul>
  );
});
