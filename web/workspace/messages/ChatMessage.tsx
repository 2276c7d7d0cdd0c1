// One message of a conversation. Memoised and keyed by id in its list, so a streamed delta redraws
// only the message that grew.

import type { TaskMessage } from '../../records/task';
import { MessageSpeed } from '../traces/MessageSpeed';
import { MessageTrace } from '../traces/MessageTrace';
import { CaptureActions } from './CaptureActions';
import type { CaptureKind } from './capture-source';
import { MessageReuseActions } from './MessageReuseActions';
import { UserMessageBody } from './UserMessageBody';
import { memoLocalised } from '../../shell/localised-memo';

export interface ChatMessageProps {
  message: TaskMessage;
  /** The text a user message shows (the first one shows the conversation's request). */
  userText?: string;
  searchTarget: string;
  source: string;
  active: boolean;
  completed: boolean;
  searchQuery: string;
  reuseDisabled: boolean;
  /** Absent when capturing is not offered for this message. */
  capture?: (kind: CaptureKind, excerpt: string) => void;
}

export const ChatMessage = memoLocalised(function ChatMessage({
  message,
  userText,
  searchTarget,
  source,
  active,
  completed,
  searchQuery,
  reuseDisabled,
  capture,
}: ChatMessageProps) {
  const user = message.role === 'user';
  const text = user ? (userText ?? message.text) : message.text;
  return (
    <>
      <article
        className={`chat-message ${message.role}`}
        tabIndex={-1}
        aria-label={user ? source : undefined}
        data-search-target={searchTarget}
        data-testid="live-message"
        data-message-id={message.id}
      >
        {user ? (
          <UserMessageBody text={text} searchQuery={searchQuery} />
        ) : (
          <MessageTrace message={message} active={active} completed={completed} showProcess={searchQuery !== ''} searchQuery={searchQuery} />
        )}
      </article>
      {text.trim() !== '' ? (
        <div className={`message-actions ${message.role}`}>
          <MessageReuseActions text={text} allowReuse={user} disabled={reuseDisabled} />
          {!user && capture ? <CaptureActions capture={(kind) => capture(kind, text)} /> : null}
          {!user ? <MessageSpeed message={message} active={active} /> : null}
        </div>
      ) : null}
    </>
  );
});
