// A workflow conversation's rounds. Until the rounds view lands it shows the workflow's request
// and queued follow-ups and the messages of the tasks that run its steps.
import { memo } from 'react';

import type { Task } from '../../records/task';
import type { ConversationItem } from '../records/conversation-items';
import { MessageTrace } from '../traces/MessageTrace';
import { UserMessageBody } from './UserMessageBody';
import { conversationMessages } from './workflow-messages';

export const WorkflowRounds = memo(function WorkflowRounds({ item, tasks, searchQuery = '' }: { item: ConversationItem; tasks: readonly Task[]; searchQuery?: string }) {
  return (
    <>
      {conversationMessages(item, tasks).map((message) => (
        <article
          key={message.id}
          className={`chat-message ${message.role}`}
          tabIndex={-1}
          data-testid="live-message"
          data-message-id={message.id}
        >
          {message.role === 'user' ? (
            <UserMessageBody text={message.text} searchQuery={searchQuery} />
          ) : (
            <MessageTrace message={message} searchQuery={searchQuery} showProcess={false} />
          )}
        </article>
      ))}
    </>
  );
});
