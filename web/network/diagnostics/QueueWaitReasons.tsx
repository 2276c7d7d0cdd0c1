import { t } from '../../shell/messages';
import { queueReasonText } from '../../workspace/records/status-texts';
import type { NodeQueueSnapshot } from '../../workspace/requests/node-queue';

const SHOWN_REASONS = 8;

function entryStateText(state: string): string {
  if (state === 'held') return t('已暂缓');
  if (state === 'admitted') return t('保留执行槽');
  return t('等待中');
}

export function QueueWaitReasons({ queue, openQueue }: { queue: NodeQueueSnapshot; openQueue: () => void }) {
  const blocked = queue.entries.filter((entry) => entry.state !== 'ended' && entry.blockReason).slice(0, SHOWN_REASONS);
  return (
    <section className="diagnostics-queue">
      <h3>{t('本机等待原因')}</h3>
      {queue.paused && <p>{t('整个队列已暂停，后续任务等待恢复。')}</p>}
      {blocked.length > 0 ? (
        <ul>
          {blocked.map((entry) => (
            <li key={entry.id}>{`${queueReasonText(entry.blockReason)} · ${entryStateText(entry.state)}`}</li>
          ))}
        </ul>
      ) : (
        <p>{t('当前未记录新的队列阻塞原因。')}</p>
      )}
      <button type="button" className="button" onClick={openQueue}>
        {t('查看完整队列')}
      </button>
    </section>
  );
}
