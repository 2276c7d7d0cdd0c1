// The owner's steering of this device's queue, as the workspace hands it out: to the inspector and
// to its "queue" dialog. This is the plain first form; the devices views give it its full cards.
import { List, Pause, Play } from 'lucide-react';

import { t, translateServiceText } from '../../shell/messages';
import { Button } from '../../shell/widgets';
import type { ConversationItem } from '../records/conversation-items';
import type { NodeQueueEntry } from '../../records/network';
import type { Task } from '../../records/task';
import { type NodeQueueSnapshot, queueEntryConversation, stoppableTaskForEntry, visibleQueueEntries } from './node-queue';

export interface NodeQueueRailProps {
  /** The limit for other machines' tasks, and the opener of the concurrency dialog. */
  remoteConcurrency: number;
  configure: () => void;
  snapshot: NodeQueueSnapshot | null;
  tasks: Task[];
  items: ConversationItem[];
  nodeName: (nodeID: string) => string;
  /** The workspace is busy or a queue write's outcome is not known. */
  busy: boolean;
  error: string;
  /** Present only while a queue write's outcome is unknown and the workspace is not busy. */
  retry?: () => void;
  open: (item: ConversationItem) => void;
  control: (entry: NodeQueueEntry, action: string) => void;
  stop: (task: Task) => void;
  pause: (paused: boolean) => void;
}

function stateText(entry: NodeQueueEntry): string {
  if (entry.state === 'held') return t('已暂缓');
  if (entry.state === 'admitted' || entry.state === 'ended') return t('已获执行槽');
  if (entry.position !== null && entry.position > 0) return t('当前候选第 {{value1}} 位', { value1: entry.position });
  return t('等待执行条件');
}

export function NodeQueueRail({ snapshot, tasks, items, busy, error, retry, open, control, stop, pause }: NodeQueueRailProps) {
  const entries = snapshot ? visibleQueueEntries(snapshot.entries, tasks) : [];
  const paused = snapshot?.paused === true;
  const controlsOff = busy || error !== '';

  return (
    <section className="node-queue-rail" aria-label={t('本机执行队列')}>
      <h3 className="node-queue-heading">
        <List size={14} aria-hidden /> {t('本机执行队列')} <span className="count">{snapshot ? entries.length : '—'}</span>
      </h3>
      <div className="node-queue-toolbar">
        <span>{error ? t('正在确认队列状态') : paused ? t('后续启动已暂停') : t('按来源分别排队执行')}</span>
        <Button onClick={() => pause(!paused)} disabled={busy || !snapshot || error !== ''}>
          {paused ? <Play size={14} aria-hidden /> : <Pause size={14} aria-hidden />} {paused ? t('恢复队列') : t('暂停队列')}
        </Button>
      </div>
      {error ? <p className="node-queue-note" role="status">{translateServiceText(error)}</p> : null}
      {retry ? (
        <p className="node-queue-note">
          {t('上次队列操作结果未确认。')} <Button onClick={retry}>{t('重试确认')}</Button>
        </p>
      ) : null}
      {entries.length === 0 ? (
        <p className="node-queue-empty" role="status" aria-busy={!error && !snapshot}>
          {error ? t('队列状态暂不可用') : snapshot ? t('当前没有等待执行的会话') : t('正在读取本机队列')}
        </p>
      ) : (
        <ol className="node-queue-entries">
          {entries.map((entry) => {
            const conversation = queueEntryConversation(entry, items);
            const title = conversation?.title ?? t('正在同步会话');
            const fromElsewhere = conversation ? conversation.incoming : entry.source.kind === 'remote';
            const stoppable = stoppableTaskForEntry(entry, tasks);
            return (
              <li key={entry.id} className={`node-queue-entry${fromElsewhere ? ' remote' : ''}`} data-entry-id={entry.id}>
                <button type="button" className="entry-open" title={title} disabled={!conversation} onClick={() => conversation && open(conversation)}>
                  <span className="entry-title">{title}</span>
                  <small>{stateText(entry)}</small>
                </button>
                {entry.state === 'waiting' || entry.state === 'held' ? (
                  <div role="group" aria-label={t('{{value1}} 的队列操作', { value1: title })}>
                    <button type="button" aria-label={t('上移 {{value1}}', { value1: title })} disabled={controlsOff} onClick={() => control(entry, 'up')}>
                      {t('上移')}
                    </button>
                    <button type="button" aria-label={t('下移 {{value1}}', { value1: title })} disabled={controlsOff} onClick={() => control(entry, 'down')}>
                      {t('下移')}
                    </button>
                    {entry.state === 'held' ? (
                      <button type="button" disabled={controlsOff} onClick={() => control(entry, 'resume')}>{t('恢复')}</button>
                    ) : (
                      <button type="button" disabled={controlsOff} onClick={() => control(entry, 'hold')}>{t('暂缓')}</button>
                    )}
                    {fromElsewhere ? (
                      <button type="button" disabled={controlsOff} onClick={() => control(entry, 'reject')}>{t('拒绝')}</button>
                    ) : (
                      <button type="button" disabled={controlsOff} onClick={() => control(entry, 'cancel')}>{t('取消排队')}</button>
                    )}
                  </div>
                ) : null}
                {stoppable ? (
                  <button type="button" disabled={controlsOff} onClick={() => stop(stoppable)}>
                    {stoppable.state === 'failed' ? t('结束并移出队列') : t('停止执行')}
                  </button>
                ) : null}
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
