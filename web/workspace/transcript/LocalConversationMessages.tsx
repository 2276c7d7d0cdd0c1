// The messages of a conversation that is not a workflow: the local task's messages around the
// conversation's activity block, in runs (message-runs.ts), or the remote or Brain task's summary.
// The list follows which messages there are; each message follows its own streamed versions, so a
// delta draws only the message that grew.
import { useCallback, useRef } from 'react';

import { isLiveTaskState, type Task, type TaskMessage } from '../../records/task';
import { useLiveMessage, useLiveTaskSelection } from '../../shell/live/use-live-messages';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import type { ConversationItem } from '../records/conversation-items';
import { conversationSummaryText } from '../records/status-texts';
import { searchTargetId } from '../search/highlights';
import { CaptureActions } from '../messages/CaptureActions';
import { captureSource, type CaptureKind, type CaptureKnowledge } from '../messages/capture-source';
import { ChatMessage, type ChatMessageProps } from '../messages/ChatMessage';
import { LegacyConversationActivity } from './LegacyConversationActivity';
import { messageRuns, type ShownMessage } from './message-runs';
import { MessageReuseActions } from '../messages/MessageReuseActions';

export interface LocalConversationMessagesProps {
  item: ConversationItem;
  source: string;
  searchQuery?: string;
  reuseDisabled: boolean;
  nodeName: (id: string) => string;
  connected: boolean;
  localNodeID?: string;
  projects: readonly object[];
  onCaptureKnowledge?: CaptureKnowledge;
  /** Only so that a change of language redraws the list. */
  locale: string;
}

const requirementTarget = searchTargetId({ kind: 'requirement' });
const summaryTarget = searchTargetId({ kind: 'summary' });

function hasVisibleText(message: TaskMessage): boolean {
  return message.text.trim() !== '' || (message.parts ?? []).some((part) => part.type === 'text' && (part.text ?? '').trim() !== '');
}

const visible = (message: TaskMessage, searching: boolean) =>
  message.role === 'user' || hasVisibleText(message) || (searching && ((message.tools?.length ?? 0) > 0 || (message.parts?.length ?? 0) > 0));

/** The messages shown, each with its place, the request first when no user message carries it. */
export function shownMessages(item: ConversationItem, searching: boolean, task: Task | undefined = item.localTask): ShownMessage[] {
  const own = task?.messages ?? [];
  const shown: ShownMessage[] = own.some((message) => message.role === 'user')
    ? []
    : [{ message: { id: 'requirement', role: 'user', text: item.description, tools: [] }, place: 0 }];
  own.forEach((message, index) => {
    if (visible(message, searching)) shown.push({ message, place: index + 1 });
  });
  return shown;
}

/** The same messages in the same places, whatever their versions. */
const sameMessages = (a: readonly ShownMessage[], b: readonly ShownMessage[]) =>
  a.length === b.length &&
  a.every(({ message, place }, index) => message.id === b[index]!.message.id && message.role === b[index]!.message.role && place === b[index]!.place);

/** A message of the task, drawn from its newest streamed version. */
const StreamedMessage = memoLocalised(function StreamedMessage({ task, messageID, ...props }: Omit<ChatMessageProps, 'message'> & { task: Task; messageID: string }) {
  const message = useLiveMessage(task, messageID);
  return message ? <ChatMessage message={message} {...props} /> : null;
});

export const LocalConversationMessages = memoLocalised(function LocalConversationMessages({
  item,
  source,
  searchQuery = '',
  reuseDisabled,
  nodeName,
  connected,
  localNodeID,
  projects,
  onCaptureKnowledge,
}: LocalConversationMessagesProps) {
  const task = item.localTask;
  const state = task?.state ?? '';
  const live = isLiveTaskState(state);
  const active = live && state !== 'stopping';
  const completed = state === 'review' || state === 'accepted';
  const searching = searchQuery !== '';
  const shown = useCallback((live: Task | undefined) => shownMessages(item, searching, live), [item, searching]);
  // Which messages there are: their versions are read by each message itself.
  const messages = useLiveTaskSelection(task, shown, sameMessages);

  // One capture callback for the life of the list, so the memoised messages keep their props.
  const latest = useRef({ item, projects, onCaptureKnowledge });
  latest.current = { item, projects, onCaptureKnowledge };
  const capture = useCallback((kind: CaptureKind, excerpt: string) => {
    const current = latest.current;
    current.onCaptureKnowledge?.(kind, captureSource(current.item, current.projects, excerpt));
  }, []);
  const messageCapture = onCaptureKnowledge && !live ? capture : undefined;

  const lastUser = messages.map(({ message }) => message.role).lastIndexOf('user');
  const firstUser = messages.findIndex(({ message }) => message.role === 'user');
  const draw = (message: TaskMessage, index: number) => {
    const props = {
      userText: index === firstUser ? item.description : undefined,
      searchTarget:
        index === firstUser || message.id === 'requirement' ? requirementTarget : searchTargetId({ kind: 'message', messageID: message.id }),
      source,
      active,
      completed,
      searchQuery,
      reuseDisabled,
      capture: messageCapture,
    };
    return task && message.id !== 'requirement' ? (
      <StreamedMessage key={message.id} task={task} messageID={message.id} {...props} />
    ) : (
      <ChatMessage key={message.id} message={message} {...props} />
    );
  };
  const runs = (from: number, to: number) =>
    messageRuns(messages, from, to).map((run) => (
      <div key={run.key} className="transcript-run" style={{ containIntrinsicSize: `auto ${Math.ceil(run.height)}em` }}>
        {run.shown.map(({ message }, offset) => draw(message, run.from + offset))}
      </div>
    ));
  const summary = conversationSummaryText(item);
  return (
    <>
      {runs(0, lastUser + 1)}
      <LegacyConversationActivity key={item.key} item={item} nodeName={nodeName} connected={connected} localNodeID={localNodeID} />
      {runs(lastUser + 1, messages.length)}
      {summary !== '' ? (
        <>
          <article className="chat-message assistant" tabIndex={-1} data-search-target={summaryTarget}>
            <div className="message-byline">{t('执行结果')}</div>
            <MarkdownMessage text={summary} searchQuery={searchQuery} />
          </article>
          <div className="message-actions assistant">
            <MessageReuseActions text={summary} allowReuse={false} />
            {onCaptureKnowledge ? (
              <CaptureActions capture={(kind) => onCaptureKnowledge(kind, captureSource(item, projects, summary, t('执行结果')))} />
            ) : null}
          </div>
        </>
      ) : null}
    </>
  );
});
