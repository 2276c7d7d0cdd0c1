// The activity block of a conversation that is not a workflow (a local, remote or Brain task): its
// activity line, and when opened the journey trail and the latest steps of the task's replies.
import { useState } from 'react';

import type { Task, TaskMessage } from '../../records/task';
import { sameItems, useLiveTaskSelection } from '../../shell/live/use-live-messages';
import { t } from '../../shell/messages';
import { ActivityDisclosure } from '../journey/ActivityDisclosure';
import { taskActivity } from '../workflow/conversation-activity';
import { useActivityFiles } from '../workflow/use-route-files';
import type { ConversationItem } from '../records/conversation-items';
import { useWorkspaceMounts } from '../mounts/mounts';
import { MessageTrace } from '../traces/MessageTrace';

export interface LegacyConversationActivityProps {
  item: ConversationItem;
  nodeName: (id: string) => string;
  connected: boolean;
  localNodeID?: string;
}

const FIRST_TRACES = 12;
const MORE_TRACES = 20;

const carriesProcess = (message: TaskMessage) =>
  message.role === 'assistant' && ((message.tools?.length ?? 0) > 0 || (message.parts ?? []).some((part) => part.type !== 'text'));

// The replies that carry reasoning or tool calls, as streamed: a reply that only grows its text
// leaves the list as it was.
const processMessages = (task: Task | undefined) => (task?.messages ?? []).filter(carriesProcess);

export function LegacyConversationActivity({ item, nodeName, connected, localNodeID }: LegacyConversationActivityProps) {
  const { files } = useActivityFiles(item);
  const { TaskFileRecovery } = useWorkspaceMounts();
  const [traceLimit, setTraceLimit] = useState(FIRST_TRACES);
  const { summary, journey } = taskActivity(item, { fresh: connected, localNodeID: localNodeID ?? null, files, nodeName });
  const traces = useLiveTaskSelection(item.localTask, processMessages, sameItems);
  const shown = traces.slice(-traceLimit);
  const allComplete = summary.transfers.every((transfer) => transfer.state === 'complete');

  return (
    <div className="legacy-conversation-activity">
      <ActivityDisclosure summary={summary} journey={journey} identityKey={item.key} nodeName={nodeName} actions={TaskFileRecovery ? <TaskFileRecovery states={files} /> : null}>
        {traces.length > traceLimit ? (
          <button type="button" className="activity-show-more" onClick={() => setTraceLimit((limit) => limit + MORE_TRACES)}>
            {t('加载更早的过程')}
          </button>
        ) : null}
        {shown.map((message) => (
          <div key={message.id} className="legacy-activity-record">
            <MessageTrace message={message} showText={false} active={summary.tone === 'active'} />
          </div>
        ))}
        {traces.length === 0 && allComplete ? <p className="activity-process-note">{summary.label}</p> : null}
      </ActivityDisclosure>
    </div>
  );
}
