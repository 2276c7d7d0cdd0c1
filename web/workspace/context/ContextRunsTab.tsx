// The context preparation of each local execution: what sources went in, and the continuity checks
// and compaction summaries that followed.
import { t } from '../../shell/messages';
import { type ExecutionContext, type TaskContextObservation, contextSourceKindLabel, shortRevision } from './context-records';

function observationText(observation: TaskContextObservation): string {
  if (observation.kind === 'compaction') return t('准备压缩摘要');
  if (observation.system === 'restored') return t('压缩后已恢复规则');
  if (observation.system === 'matched') return t('规则版本匹配');
  return t('规则检查异常');
}

export function ContextRunsTab({ runs, formatTime }: { runs: readonly ExecutionContext[]; formatTime: (time: string) => string }) {
  const records = runs.flatMap((run) => run.records.map((record) => ({ run, record })));
  return (
    <section className="context-runs">
      <p className="context-hint">
        {t('显示最近 20 个本机执行，每次执行最多 20 轮记录和最近 50 次检查。这里核对规则准备与压缩续聊，不是完整模型输入或 token 统计。远端执行需在执行设备查看。')}
      </p>
      {records.length === 0 ? <p className="context-empty">{t('暂无执行上下文记录')}</p> : null}
      {records.map(({ run, record }) => (
        <article key={`${run.id}:${record.id}`} className="context-run">
          <h4>{run.title}</h4>
          <p className="context-meta">{formatTime(record.createdAt)}</p>
          <p>{t('带入来源 {{count}} 项；连续性检查 {{checks}} 次', { count: record.sources.length, checks: record.observationCount })}</p>
          <ul>
            {record.sources.map((source, index) => (
              <li key={index}>
                {`${t(contextSourceKindLabel(source.kind))} · ${source.bytes} B · ${shortRevision(source.revision)}`}
                {source.inclusion === 'reference' ? ` · ${t('仅引用')}` : ''}
              </li>
            ))}
          </ul>
          <ul>
            {record.observations.map((observation, index) => (
              <li key={index}>
                {`${observationText(observation)} ${formatTime(observation.at)}`}
                {observation.selectedMessages !== undefined ? ` · ${t('选入 {{count}} 条消息', { count: observation.selectedMessages })}` : ''}
              </li>
            ))}
          </ul>
        </article>
      ))}
    </section>
  );
}
