// The conversation rows of the history sidebar. Memoised on its inputs: with thousands of
// conversations, re-rendering every row on each keystroke in the composer would stall typing.
import { memo } from 'react';

import type { ConversationItem } from './records/conversation-items';

export interface HistoryListProps {
  items: readonly ConversationItem[];
  selectedKey: string | null;
  select: (item: ConversationItem) => void;
}

export const HistoryList = memo(function HistoryList({ items, selectedKey, select }: HistoryListProps) {
  return (
    <ul className="history-list">
      {items.map((item) => (
        <li key={item.key}>
          <button
            type="button"
            className="conversation-row"
            aria-current={item.key === selectedKey ? 'page' : undefined}
            onClick={() => select(item)}
          >
            {item.title}
          </button>
        </li>
      ))}
    </ul>
  );
});
