// Starts or continues a local task that waits for its assignee.
import type { NodeQueueEntry } from '../../records/network';
import type { Task } from '../../records/task';
import { apiRequest } from '../../shell/api';
import { t } from '../../shell/messages';
import { Button } from '../../shell/widgets';
import { isAssignee, type Viewer } from '../requests/conversation-access';
import { runLocalTask } from '../requests/send-message';

const RUNNABLE_STATES: readonly string[] = ['open', 'ready', 'stopped', 'failed', 'interrupted'];

export function runButtonShown(task: Task | undefined, user: Viewer, rejected: boolean, queueEntry?: NodeQueueEntry): task is Task {
  if (!task || task.assigneeID !== user.id || rejected) return false;
  if (queueEntry?.state === 'waiting' || queueEntry?.state === 'held') return false;
  if (queueEntry?.state === 'admitted' && !task.sessionID) return false;
  return RUNNABLE_STATES.includes(task.state);
}

export interface RunButtonProps {
  task: Task | undefined;
  user: Viewer;
  rejected: boolean;
  queueEntry?: NodeQueueEntry;
  busy: boolean;
  engineReady: boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  focusComposer: () => void;
}

export function RunButton({ task, user, rejected, queueEntry, busy, engineReady, perform, focusComposer }: RunButtonProps) {
  if (!runButtonShown(task, user, rejected, queueEntry)) return null;
  const supplement = isAssignee(task, user) && task.sessionID !== '';
  const label = supplement ? '发送补充要求' : task.sessionID ? '继续执行' : '开始执行';
  return (
    <div className="run-task">
      <Button
        variant="primary"
        disabled={busy || !engineReady}
        onClick={() => (supplement ? focusComposer() : void perform(() => runLocalTask(apiRequest, task)))}
      >
        {t(label)}
      </Button>
    </div>
  );
}
