// Which Wiki and Skill entries the engine's tools on this device read for a conversation, per entry
// and revision, with how much of each file. It says plainly that a read is not understanding.
import { BookOpen, ChevronDown, RefreshCw, ScrollText, Sparkles } from 'lucide-react';
import { useState } from 'react';

import { FileName, visibleName } from '../../shell/file-name';
import { t } from '../../shell/messages';
import { formatKnowledgeBytes, groupKnowledgeReads, type KnowledgeReadGroup } from './knowledge-reads';
import { useKnowledgeReads } from './use-knowledge-reads';

export interface KnowledgeReadsSectionProps {
  taskIDs: readonly string[];
  revision: string;
  hasRemoteExecutions?: boolean;
  localNodeID?: string;
  nodeName: (id: string) => string;
  brainName: (id: string) => string | undefined;
  compact?: boolean;
  onOpenContext?: () => void;
}

function sourceLine(group: KnowledgeReadGroup, localNodeID: string | undefined, nodeName: (id: string) => string, brainName: (id: string) => string | undefined): string {
  const node = !group.brainID && (!localNodeID || group.sourceNodeID === localNodeID) ? t('本机') : nodeName(group.sourceNodeID);
  if (group.brainID) return t('来源：{{node}} · 经由 {{brain}}', { node, brain: brainName(group.brainID) || group.brainID.slice(0, 8) });
  return t('来源：{{node}}', { node });
}

function fileState(file: KnowledgeReadGroup['files'][number]): string {
  if (file.materializeCount > 0) return t('准备文件');
  return file.complete ? t('已读完整') : t('已读片段');
}

export function KnowledgeReadsSection({
  taskIDs,
  revision,
  hasRemoteExecutions = false,
  localNodeID,
  nodeName,
  brainName,
  compact = false,
  onOpenContext,
}: KnowledgeReadsSectionProps) {
  const reads = useKnowledgeReads(taskIDs, revision);
  const grouped = groupKnowledgeReads(reads.entries);
  const groups = grouped.items;
  const [bodyOpen, setBodyOpen] = useState(true);
  const collapsible = compact && groups.length === 0 && !reads.error;
  const showBody = !collapsible || bodyOpen;

  return (
    <section className={`inspector-section inspector-knowledge-section${compact ? ' is-compact' : ''}`} aria-label={t('已读取知识记录')}>
      <div className="inspector-section-head">
        <span className="inspector-section-title">
          <BookOpen size={13} aria-hidden="true" />
          <span className="inspector-section-name">{t('已读取知识记录')}</span>
          {groups.length > 0 ? <span className="inspector-count">{t('{{count}} 项', { count: groups.length })}</span> : null}
        </span>
        <span className="inspector-section-actions">
          {collapsible ? (
            <button type="button" className="inspector-collapse" aria-label={t('展开或收起已读取知识记录')} aria-expanded={bodyOpen} onClick={() => setBodyOpen((open) => !open)}>
              <ChevronDown size={13} aria-hidden="true" />
            </button>
          ) : null}
          {taskIDs.length > 0 ? (
            <button type="button" className="inspector-action" aria-label={t('刷新')} title={t('刷新')} disabled={reads.loading} data-spinning={reads.loading} onClick={reads.refresh}>
              <RefreshCw size={13} aria-hidden="true" />
            </button>
          ) : null}
          {onOpenContext ? (
            <button type="button" className="inspector-action" aria-label={t('查看完整读取记录')} title={t('查看完整读取记录')} onClick={onOpenContext}>
              <ScrollText size={13} aria-hidden="true" />
            </button>
          ) : null}
        </span>
      </div>
      {showBody ? (
        <div className="inspector-section-body">
          <p className="inspector-knowledge-disclaimer">{t('仅展示本机任务工具实际读取过的目录条目与版本，不代表模型已理解全部内容。')}</p>
          {reads.error ? (
            <p className="inspector-note is-error" role="alert">
              {t('暂时无法读取知识读取记录，请刷新重试。')}
            </p>
          ) : reads.loading && groups.length === 0 ? (
            <p className="inspector-note" role="status" aria-busy="true">
              {t('正在加载读取记录…')}
            </p>
          ) : groups.length > 0 ? (
            <>
              <div className="inspector-knowledge-counts">
                {grouped.wikiCount > 0 ? <span>{t('Wiki {{count}}', { count: grouped.wikiCount })}</span> : null}
                {grouped.skillCount > 0 ? <span>{t('Skill {{count}}', { count: grouped.skillCount })}</span> : null}
                <span>{t('共 {{count}} 次读取', { count: grouped.totalReads })}</span>
              </div>
              <ul className="inspector-knowledge-list">
                {groups.map((group) => (
                  <li key={group.key} className="inspector-knowledge-item">
                    <div className="inspector-knowledge-head">
                      <span className={`knowledge-kind-pill ${group.kind === 'skill' ? 'is-skill' : 'is-memory'}`}>
                        {group.kind === 'skill' ? <Sparkles size={10} aria-hidden="true" /> : <BookOpen size={10} aria-hidden="true" />}
                        {group.kind === 'skill' ? 'Skill' : 'Wiki'}
                      </span>
                      <span className="inspector-knowledge-name">{group.name}</span>
                      <span className="inspector-knowledge-revision" title={group.revision}>
                        {group.revision.slice(0, 8)}
                      </span>
                    </div>
                    {group.description ? <p className="inspector-knowledge-summary">{group.description}</p> : null}
                    <div className="inspector-knowledge-meta">
                      <span>{sourceLine(group, localNodeID, nodeName, brainName)}</span>
                      <span>{formatKnowledgeBytes(group.totalBytes)}</span>
                    </div>
                    <ul className="inspector-knowledge-files">
                      {group.files.map((file) => (
                        <li key={file.file} data-complete={file.complete}>
                          <span className="inspector-knowledge-path" title={visibleName(file.file)}>
                            <FileName name={file.file} />
                          </span>{' '}
                          <span>{fileState(file)}</span>
                        </li>
                      ))}
                    </ul>
                  </li>
                ))}
              </ul>
              {reads.hasMore ? <p className="inspector-note">{t('还有更多读取分页，可在“会话上下文 → 读取记录”中查看。')}</p> : null}
            </>
          ) : (
            <p className="inspector-note">{taskIDs.length > 0 ? t('本次任务本机执行尚未记录按需读取的 Wiki 或 Skill。') : t('当前会话没有本机执行记录。')}</p>
          )}
          {hasRemoteExecutions ? <p className="inspector-note">{t('包含远端节点执行；远端读取记录保存在对应执行设备。')}</p> : null}
        </div>
      ) : null}
    </section>
  );
}
