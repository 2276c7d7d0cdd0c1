// The activity block of a conversation that is not a workflow (a local, remote or Brain task): its
// activity line, and when opened the journey trail and the latest steps of the task's replies.
import { useMemo, useState } from 'react';

import type { TaskMessage } from '../../records/task';
import { t } from '../../shell/messages';
import { ActivityDisclosure } from '../journey/ActivityDisclosure';
import { type ActivityTone, summarizeActivity } from '../journey/activity-summary';
import { buildActivityJourney } from '../journey/journey';
import { useRouteFiles } from '../journey/use-route-files';
import type { FileRoute } from '../journey/transfers';
import type { ConversationItem } from '../records/conversation-items';
import { conversationItemStateText, isConversationFailed, isConversationRunning } from '../records/conversation-status';
import { useWorkspaceMounts } from '../mounts';
import { MessageTrace } from '../traces/MessageTrace';

export interface LegacyConversationActivityProps {
  item: ConversationItem;
  nodeName: (id: string) => string;
  connected: boolean;
  localNodeID?: string;
}

const settledStates = new Set(['review', 'accepted', 'completed', 'stopped', 'cancelled', 'rejected', 'expired']);
const endedRemoteStatuses = new Set(['cancelled', 'rejected', 'expired']);
const FIRST_TRACES = 12;
const MORE_TRACES = 20;

function conversationRoute(item: ConversationItem): FileRoute | null {
  if (item.brainTask) return { scope: 'brain', taskID: item.brainTask.id };
  if (item.remote) return { scope: 'remote', taskID: item.remote.id };
  if (item.localTask) return { scope: 'local', taskID: item.localTask.id };
  return null;
}

const carriesProcess = (message: TaskMessage) =>
  message.role === 'assistant' && ((message.tools?.length ?? 0) > 0 || (message.parts ?? []).some((part) => part.type !== 'text'));

export function LegacyConversationActivity({ item, nodeName, connected, localNodeID }: LegacyConversationActivityProps) {
  const { localTask, remote, brainTask } = item;
  const route = conversationRoute(item);
  const routes = useMemo(() => (route ? [route] : []), [route?.scope, route?.taskID]);
  const revision = JSON.stringify([
    localTask?.state, localTask?.runAfter, localTask?.inputFiles.map((file) => file.id),
    remote?.executionState, remote?.executionSequence, remote?.status, brainTask?.status,
  ]);
  const files = useRouteFiles(routes, revision);
  const { TaskFileRecovery } = useWorkspaceMounts();
  const [traceLimit, setTraceLimit] = useState(FIRST_TRACES);

  const state = localTask?.state ?? remote?.executionState ?? brainTask?.status ?? '';
  const settled = settledStates.has(state) || (remote !== undefined && endedRemoteStatuses.has(remote.status));
  const attentionCount = localTask
    ? localTask.approvals.length + localTask.questions.length
    : (remote?.remoteApprovals?.length ?? 0) + (remote?.remoteQuestions?.length ?? 0);
  let tone: ActivityTone;
  if (attentionCount > 0 || isConversationFailed(item) || state === 'interrupted') tone = 'attention';
  else if (!connected && !settled) tone = 'unavailable';
  else tone = settled ? 'settled' : isConversationRunning(item) ? 'active' : 'waiting';
  const label = !connected && !settled ? t('状态待更新') : conversationItemStateText(item);

  const summary = summarizeActivity({ label, tone, files, attentionCount, executionCount: 0 });
  const journey = buildActivityJourney({ conversationKey: item.key, localNodeID: localNodeID ?? null, conversation: item, transfers: summary.transfers, fresh: connected });
  const traces = (localTask?.messages ?? []).filter(carriesProcess);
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
