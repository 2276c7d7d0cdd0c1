// What the executions read: pages of the conversation's own history, and the Wiki and Skill
// entries of the knowledge libraries, with where each came from.
import { FileName } from '../../shell/file-name';
import { t } from '../../shell/messages';
import type { NodeNameOf } from '../mounts/mount-props';
import { type ExecutionContext, type KnowledgeReadEntry, type SourceRead, shortRevision } from './context-records';

export interface ContextReadsTabProps {
  reads: readonly SourceRead[];
  runs: readonly ExecutionContext[];
  nodeName: NodeNameOf;
  brains: readonly { id: string; name: string }[];
  disabled: boolean;
  formatTime: (time: string) => string;
  formatBytes: (bytes: number) => string;
  loadMore: (run: ExecutionContext) => void;
}

function originText(entry: KnowledgeReadEntry, nodeName: NodeNameOf, brains: ContextReadsTabProps['brains']): string {
  const { nodeID, brainID } = entry.reference;
  if (!brainID) return t('来源：{{node}}', { node: t('本机') });
  const node = nodeID ? nodeName(nodeID) || nodeID.slice(0, 10) : t('本机');
  const brain = brains.find((candidate) => candidate.id === brainID)?.name ?? brainID.slice(0, 8);
  return t('来源：{{node}} · 经由 {{brain}}', { node, brain });
}

export function ContextReadsTab(props: ContextReadsTabProps) {
  const { reads, runs, formatTime, formatBytes } = props;
  const usage = runs.flatMap((run) => run.knowledge.entries.map((entry) => ({ run, entry })));
  return (
    <section className="context-reads">
      <p className="context-hint">
        {t('记录成功处理的工具读取，不代表模型已经理解。搜索命中不计入；手动查看原文也不计入。历史最多显示最近 200 页，知识记录来自本机执行。')}
      </p>
      <h4>{t('历史原文读取')}</h4>
      {reads.length === 0 ? <p className="context-empty">{t('暂无读取记录')}</p> : null}
      <ul>
        {reads.map((read) => (
          <li key={read.id}>
            <span>{read.sourceID}</span>{' '}
            <span>{t('字符范围 {{start}}–{{end}} / {{total}}', { start: read.offset, end: read.nextOffset ?? read.totalCharacters, total: read.totalCharacters })}</span>{' '}
            <span>{formatBytes(read.contentBytes)}</span> <span title={read.revision}>{shortRevision(read.revision)}</span> <span>{formatTime(read.at)}</span>
          </li>
        ))}
      </ul>
      <h4>{t('Wiki 与 Skill 已读取记录')}</h4>
      <ul>
        {usage.map(({ run, entry }) => (
          <li key={`${run.id}:${entry.id}`}>
            <span className="context-pill">{entry.kind === 'skill' ? 'Skill' : 'Wiki'}</span> <strong>{entry.name}</strong>{' '}
            <span title={entry.revision}>{shortRevision(entry.revision)}</span>
            {entry.description ? <p>{entry.description}</p> : null}
            <p className="context-meta">
              <FileName name={entry.file} />
              {` · ${entry.operation === 'materialize' ? t('准备文件') : t('读取')} · ${originText(entry, props.nodeName, props.brains)}`}
              {entry.totalCharacters !== null
                ? ` · ${t('字符范围 {{start}}–{{end}} / {{total}}', { start: entry.offset, end: entry.nextOffset ?? entry.totalCharacters, total: entry.totalCharacters })}`
                : ''}
              {` · ${formatTime(entry.at)} · ${formatBytes(entry.contentBytes)}`}
            </p>
          </li>
        ))}
      </ul>
      {runs
        .filter((run) => run.knowledge.nextOffset !== null)
        .map((run) => (
          <button className="button compact" key={run.id} type="button" disabled={props.disabled} onClick={() => props.loadMore(run)}>
            {t('加载更多')}
          </button>
        ))}
    </section>
  );
}
