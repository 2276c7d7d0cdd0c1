// A user's message as written, with the search marks. Its attachments and quotes join it later.
import { memo } from 'react';

import { HighlightedText } from '../search/highlights';

export const UserMessageBody = memo(function UserMessageBody({ text, searchQuery = '' }: { text: string; searchQuery?: string }) {
  return (
    <div className="user-message-body">
      <HighlightedText text={text} query={searchQuery} />
    </div>
  );
});
