// The engine's own usage readings and todo list for a local task's current session. A record of
// another session is never shown, and a todo list of an earlier run is not passed off as progress.

import { currentTelemetry, type Task, type TokenUsage } from '../../records/task';
import { currentLanguage, t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { ownValue } from '../../shell/own-key';

const usageRows: [keyof TokenUsage, string][] = [
  ['input', '输入 Token'],
  ['output', '输出 Token'],
  ['reasoning', '推理 Token'],
  ['cacheRead', '缓存读取 Token'],
  ['cacheWrite', '缓存写入 Token'],
  ['total', '官方总 Token'],
];

const CURRENT_STATES: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'accepted', 'review'];

const todoStatusTexts: Record<string, string> = {
  pending: '待执行',
  in_progress: '执行中',
  completed: '已完成',
  cancelled: '已取消',
};

function reading(value: number | null, options: Intl.NumberFormatOptions): string {
  return value === null ? t('未提供') : value.toLocaleString(currentLanguage(), options);
}

export const TaskTelemetry = memoLocalised(function TaskTelemetry({ task }: { task: Task }) {
  const telemetry = currentTelemetry(task);
  if (!telemetry) return null;
  const current = telemetry.runAfter === task.runAfter && CURRENT_STATES.includes(task.state);
  const todos = current && telemetry.todos?.state === 'available' ? telemetry.todos : null;
  const items = todos?.items ?? [];
  const done = items.filter((item) => item.status === 'completed').length;
  const usage = telemetry.usage;
  let todoNote = '本轮尚未提供官方执行清单。';
  if (!current || telemetry.todos?.state === 'inactive') todoNote = '执行已停止或中断，旧清单不作为当前进度。';
  else if (telemetry.todos?.state === 'unavailable') todoNote = '官方执行清单暂不可用，任务执行不受影响。';
  return (
    <details className="task-telemetry">
      <summary>
        {t(items.length > 0 ? '用量与清单' : '用量')}
        {items.length > 0 ? (
          <>
            {' · '}
            <span className="task-telemetry-count">{t('已完成 {{done}} / {{total}} 项', { done, total: items.length })}</span>
          </>
        ) : null}
      </summary>
      <section>
        <h4>{t('引擎会话用量')}</h4>
        {usage ? (
          <>
            <dl className="task-telemetry-usage">
              {usageRows.map(([field, label]) => (
                <div key={field}>
                  <dt>{t(label)}</dt>
                  <dd>{reading(usage.tokens[field], { maximumFractionDigits: 0 })}</dd>
                </div>
              ))}
              <div>
                <dt>{t('官方费用读数')}</dt>
                <dd>{reading(usage.cost, { maximumSignificantDigits: 8 })}</dd>
              </div>
            </dl>
            <p>{t('会话累计读数来自 {{count}} 条官方助手消息；未提供的数值不作估算。', { count: usage.assistantMessages })}</p>
            <p>{t('费用沿用引擎原始单位和估算，0 不表示免费，也不代表实际账单。')}</p>
          </>
        ) : (
          <p>{t('官方引擎尚未返回用量。')}</p>
        )}
      </section>
      <section>
        <h4>{t('本轮执行清单')}</h4>
        {todos ? (
          <>
            {items.length > 0 ? (
              <ol className="task-telemetry-todos">
                {items.map((item, index) => (
                  <li key={index} data-status={item.status}>
                    <span>{t(ownValue<string>(todoStatusTexts, item.status) ?? '未知状态')}</span> {item.content}
                  </li>
                ))}
              </ol>
            ) : (
              <p>{t('本轮官方执行清单为空。')}</p>
            )}
            {todos.truncated ? <p>{t('执行清单过长，仅展示前 200 项，每项最多 4000 个字符。')}</p> : null}
          </>
        ) : (
          <p>{t(todoNote)}</p>
        )}
      </section>
    </details>
  );
});
