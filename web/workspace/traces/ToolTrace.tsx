import { ChevronRight, CircleAlert, CircleCheck } from 'lucide-react';

import type { MessagePart } from '../../records/task';
import { t, translateServiceText } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { CopyButton } from '../../shell/widgets';

const PREVIEW_FIELDS = ['command', 'filePath', 'path', 'pattern', 'url'] as const;

/** What a tool call works on: a field of its JSON input, else its title. */
export function toolPreview(part: MessagePart): string {
  try {
    const input: unknown = JSON.parse(part.input ?? '');
    if (typeof input === 'object' && input !== null) {
      for (const field of PREVIEW_FIELDS) {
        const value = (input as Record<string, unknown>)[field];
        if (typeof value === 'string' && value.trim() !== '') return value;
      }
    }
  } catch {
    // Not JSON: the title tells what the call does.
  }
  return part.title ?? '';
}

const isRunning = (status: string | undefined) => status === 'running' || status === 'pending';

export function toolStateText(status: string | undefined, active: boolean): string {
  const running = isRunning(status);
  if (running && active) return t('执行中');
  if (running) return t('执行已结束');
  if (status === 'error' || status === 'failed') return t('执行失败');
  if (status === 'completed') return t('已完成');
  return translateServiceText(status ?? '');
}

export const ToolTrace = memoLocalised(function ToolTrace({ part, active }: { part: MessagePart; active: boolean }) {
  const live = isRunning(part.status) && active;
  const failed = part.status === 'error' || part.status === 'failed';
  const name = part.name ?? '';
  const preview = toolPreview(part);
  const output = part.output ?? '';
  const input = part.input ?? '';
  const Icon = failed ? CircleAlert : CircleCheck;
  return (
    <details className={`trace-tool${live ? ' is-live' : ''}${failed ? ' failed' : ''}`}>
      <summary className="trace-line">
        {live ? <span className="trace-pulse" aria-hidden="true" /> : <Icon className="trace-icon" size={14} aria-hidden="true" />}
        <span className="trace-kind" title={name}>
          {name}
        </span>
        {preview !== '' && preview !== name ? (
          <span className="trace-preview" title={preview}>
            {preview}
          </span>
        ) : null}
        <span className="trace-state">{toolStateText(part.status, active)}</span>
        <ChevronRight className="trace-chevron" size={14} aria-hidden="true" />
      </summary>
      <div className="trace-tool-body">
        {input !== '' ? (
          <>
            <h5>{t('调用参数')}</h5>
            <pre>{input}</pre>
          </>
        ) : null}
        <h5>{t('执行结果')}</h5>
        {output !== '' ? <pre>{output}</pre> : <p>{t(live ? '等待执行结果…' : '暂无工具输出')}</p>}
        {part.truncated ? <p className="trace-truncated">{t('内容过长，已截断显示。')}</p> : null}
        {output.trim() !== '' ? <CopyButton text={output} label={t('复制工具输出')} iconOnly /> : null}
      </div>
    </details>
  );
});
