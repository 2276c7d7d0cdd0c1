// This device's execution queue as the owner steers it. The rail keeps no state: the snapshot,
// error, busy flag and pending operation live in the workspace and outlive the rail.
import { Check, ChevronRight, List, LoaderCircle, Pause, Play, Settings, ShieldCheck } from 'lucide-react';

import type { NodeQueueEntry } from '../../records/network';
import type { Task } from '../../records/task';
import { t, translateServiceText } from '../../shell/messages';
import type { ConversationItem } from '../../workspace/records/conversation-items';
import { conversationItemStateText } from '../../workspace/records/conversation-status';
import { queueReasonText } from '../../workspace/records/status-texts';
import {
  queueEntryConversation,
  stoppableTaskForEntry,
  visibleQueueEntries,
  type NodeQueueSnapshot,
} from '../../workspace/requests/node-queue';
import '../network.css';

export { queueEntryConversation, stoppableTaskForEntry, visibleQueueEntries };

export type QueueControlAction = 'up' | 'down' | 'hold' | 'resume' | 'cancel' | 'reject';

export interface NodeQueueRailProps {
  remoteConcurrency: number;
  configure: () => void;
  snapshot: NodeQueueSnapshot | null;
  tasks: readonly Task[];
  items: readonly ConversationItem[];
  nodeName: (nodeID: string) => string;
  busy: boolean;
  error: string;
  open: (item: ConversationItem) => void;
  control: (entry: NodeQueueEntry, action: QueueControlAction) => void;
  stop: (task: Task) => void;
  pause: (paused: boolean) => void;
  retry?: () => void;
}

function entryStateText(entry: NodeQueueEntry, conversation: ConversationItem | undefined): string {
  if (entry.state === 'held') return t('已暂缓');
  if (entry.state === 'admitted' || entry.state === 'ended') return conversation ? conversationItemStateText(conversation) : t('已获执行槽');
  const reason = entry.blockReason ?? entry.endReason;
  if (reason) return queueReasonText(reason);
  if (entry.position !== null) return t('当前候选第 {{value1}} 位', { value1: entry.position });
  return t('等待执行条件');
}

function finishedExecution(conversation: ConversationItem | undefined): boolean {
  return (
    conversation?.localTask?.state === 'accepted' ||
    conversation?.remote?.executionState === 'accepted' ||
    conversation?.brainTask?.status === 'completed'
  );
}

export function NodeQueueRail(props: NodeQueueRailProps) {
  const { snapshot, busy, error } = props;
  const visible = snapshot ? visibleQueueEntries(snapshot.entries, props.tasks) : [];
  const paused = Boolean(snapshot?.paused);
  return (
    <section className="node-queue-rail" aria-label={t('本机执行队列')}>
      <header className="node-queue-heading">
        <List size={15} aria-hidden="true" />
        <h3>{t('本机执行队列')}</h3>
        <span>{snapshot ? visible.length : '—'}</span>
      </header>
      <button type="button" className="node-queue-concurrency" onClick={props.configure}>
        <span>
          <small>{t('当前并发')}</small>
          <strong>{t('本机不限 · 其他机器 {{count}} 项', { count: props.remoteConcurrency })}</strong>
        </span>
        <span>
          <Settings size={14} aria-hidden="true" />
          {t('修改')}
        </span>
      </button>
      <div className="node-queue-toolbar">
        <span>{error ? t('正在确认队列状态') : paused ? t('后续启动已暂停') : t('按来源分别排队执行')}</span>
        <button type="button" className="button compact" disabled={busy || !snapshot || Boolean(error)} onClick={() => props.pause(!paused)}>
          {paused ? <Play size={13} aria-hidden="true" /> : <Pause size={13} aria-hidden="true" />}
          {paused ? t('恢复队列') : t('暂停队列')}
        </button>
      </div>
      {error && (
        <p className="node-queue-warning" role="status">
          {translateServiceText(error)}
        </p>
      )}
      {props.retry && (
        <p className="node-queue-warning">
          {t('上次队列操作结果未确认。')}
          <button type="button" className="button compact" onClick={props.retry}>
            {t('重试确认')}
          </button>
        </p>
      )}
      {visible.length > 0 ? (
        <ol className="node-queue-entries">
          {visible.map((entry) => (
            <QueueCard key={entry.id} entry={entry} {...props} />
          ))}
        </ol>
      ) : (
        <div className="node-queue-empty" role="status">
          {error ? <List size={16} aria-hidden="true" /> : snapshot ? <Check size={16} aria-hidden="true" /> : <LoaderCircle size={16} className="spin" aria-hidden="true" />}
          {error ? t('队列状态暂不可用') : snapshot ? t('当前没有等待执行的会话') : t('正在读取本机队列')}
        </div>
      )}
    </section>
  );
}

function QueueCard({ entry, items, tasks, nodeName, busy, error, open, control, stop }: NodeQueueRailProps & { entry: NodeQueueEntry }) {
  const conversation = queueEntryConversation(entry, items);
  const slotHeld = entry.state === 'admitted' || entry.state === 'ended';
  const fromElsewhere = conversation ? conversation.incoming : entry.source.kind === 'remote';
  const title = conversation?.title ?? t('正在同步会话');
  const ownerNodeID = entry.source.kind === 'remote' ? entry.source.ownerNodeID : undefined;
  const origin = fromElsewhere
    ? conversation?.sourceNodeID
      ? nodeName(conversation.sourceNodeID)
      : ownerNodeID
        ? nodeName(ownerNodeID)
        : t('本机发起')
    : t('本机发起');
  const task = stoppableTaskForEntry(entry, tasks);
  const locked = busy || Boolean(error);
  const controllable = entry.state === 'waiting' || entry.state === 'held';
  return (
    <li className={fromElsewhere ? 'node-queue-card remote' : 'node-queue-card'} data-entry-id={entry.id}>
      <button type="button" className="node-queue-open" disabled={!conversation} title={title} onClick={() => conversation && open(conversation)}>
        <span className="node-queue-number">
          {slotHeld ? <ShieldCheck size={14} aria-hidden="true" /> : entry.state === 'held' ? <Pause size={14} aria-hidden="true" /> : (entry.position ?? '—')}
        </span>
        <span className="node-queue-text">
          <strong>{title}</strong>
          <small>{`${origin} · ${entryStateText(entry, conversation)}`}</small>
        </span>
        <ChevronRight size={14} aria-hidden="true" />
      </button>
      {controllable && (
        <div className="node-queue-controls" role="group" aria-label={t('{{value1}} 的队列操作', { value1: title })}>
          <button type="button" aria-label={t('上移 {{value1}}', { value1: title })} disabled={locked} onClick={() => control(entry, 'up')}>
            {t('上移')}
          </button>
          <button type="button" aria-label={t('下移 {{value1}}', { value1: title })} disabled={locked} onClick={() => control(entry, 'down')}>
            {t('下移')}
          </button>
          <button type="button" disabled={locked} onClick={() => control(entry, entry.state === 'held' ? 'resume' : 'hold')}>
            {entry.state === 'held' ? t('恢复') : t('暂缓')}
          </button>
          <button type="button" disabled={locked} onClick={() => control(entry, fromElsewhere ? 'reject' : 'cancel')}>
            {fromElsewhere ? t('拒绝') : t('取消排队')}
          </button>
        </div>
      )}
      {slotHeld && <p className="node-queue-note">{finishedExecution(conversation) ? t('执行已完成 · 正在同步队列') : t('执行槽已保留 · 在会话中继续处理')}</p>}
      {task && (
        <button type="button" className="button compact danger" disabled={locked} onClick={() => stop(task)}>
          {task.state === 'failed' ? t('结束并移出队列') : t('停止执行')}
        </button>
      )}
    </li>
  );
}
