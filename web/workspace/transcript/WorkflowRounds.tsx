// A workflow conversation's rounds. Until the rounds view lands it shows the workflow's request
// and queued follow-ups and the messages of the tasks that run its steps.
import { PencilLine } from 'lucide-react';
import { memo, useState } from 'react';

import type { Task } from '../../records/task';
import type { QueuedWorkflowMessage } from '../../records/workflow';
import type { ConversationItem } from '../records/conversation-items';
import { t } from '../../shell/messages';
import { PendingMessageEditor } from '../queue-edit/PendingMessageEditor';
import { MessageTrace } from '../traces/MessageTrace';
import { UserMessageBody } from './UserMessageBody';
import { conversationMessages } from './workflow-messages';

export const WorkflowRounds = memo(function WorkflowRounds({
  item,
  tasks,
  searchQuery = '',
  canEdit = false,
}: {
  item: ConversationItem;
  tasks: readonly Task[];
  searchQuery?: string;
  canEdit?: boolean;
}) {
  const workflow = item.workflow;
  // The message as it was when the editor opened: a later snapshot must not take the edit away.
  const [editing, setEditing] = useState<QueuedWorkflowMessage | null>(null);
  const queuedMessage = (requestID: string | undefined) => workflow?.messages.find((message) => message.requestID === requestID && message.state === 'queued') ?? null;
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
            <>
              <UserMessageBody text={message.text} searchQuery={searchQuery} />
              {canEdit && message.id.startsWith('queued:') && message.requestID ? (
                <button type="button" className="message-reuse-button has-label" onClick={() => setEditing(queuedMessage(message.requestID))}>
                  <PencilLine size={13} aria-hidden /> {t('编辑待执行消息')}
                </button>
              ) : null}
            </>
          ) : (
            <MessageTrace message={message} searchQuery={searchQuery} showProcess={false} />
          )}
        </article>
      ))}
      {workflow && editing ? <PendingMessageEditor workflowID={workflow.id} message={editing} close={() => setEditing(null)} /> : null}
    </>
  );
});
