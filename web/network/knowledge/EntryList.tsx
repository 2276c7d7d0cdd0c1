import { BookOpen, CircleAlert, LoaderCircle, Share2 } from 'lucide-react';
import { useMemo } from 'react';

import type { KnowledgeBrain, KnowledgeOrganization, ProjectSummary } from '../../records/knowledge';
import { t } from '../../shell/messages';
import { EntryCard, type EntryCardActions } from './EntryCard';
import { entryKey, type LibraryEntry } from './library-model';
import { useGrowingWindow } from './use-growing-window';

export interface EntryListProps {
  entries: readonly LibraryEntry[];
  local: boolean;
  category: string;
  bulkCount: number;
  openBulkShare: () => void;
  projects: readonly ProjectSummary[];
  brains: readonly KnowledgeBrain[];
  organization: KnowledgeOrganization | null;
  busy: boolean;
  loading: boolean;
  searching: boolean;
  failed: boolean;
  filtersActive: boolean;
  hasMore: boolean;
  loadMore: () => void;
  actions: EntryCardActions;
}

function EmptyState({ loading, failed, filtersActive, local }: { loading: boolean; failed: boolean; filtersActive: boolean; local: boolean }) {
  if (loading) {
    return (
      <div className="knowledge-empty" role="status">
        <LoaderCircle className="spin" size={22} aria-hidden="true" />
        <p>{t('正在读取目录…')}</p>
      </div>
    );
  }
  if (failed) {
    return (
      <div className="knowledge-empty error" role="status">
        <CircleAlert size={22} aria-hidden="true" />
        <p>{t('暂时无法读取目录，请刷新重试。')}</p>
      </div>
    );
  }
  if (filtersActive || !local) {
    return (
      <div className="knowledge-empty" role="status">
        <BookOpen size={22} aria-hidden="true" />
        <p>{t('没有找到匹配的内容')}</p>
        <small>{t('换一个关键词，或清除筛选查看全部内容。')}</small>
      </div>
    );
  }
  return (
    <div className="knowledge-empty" role="status">
      <BookOpen size={22} aria-hidden="true" />
      <p>{t('还没有保存技能或记忆')}</p>
      <small>{t('添加含 SKILL.md 的文件夹或新建 Wiki 记忆；所有内容默认本机私有，按需手动分享。')}</small>
    </div>
  );
}

export function EntryList(props: EntryListProps) {
  const { entries, local, category, bulkCount, busy, loading, searching, organization } = props;
  const duplicated = useMemo(() => new Set(organization?.duplicates.flat() ?? []), [organization]);
  const { shown, end } = useGrowingWindow(entries);
  return (
    <section className="knowledge-entries" aria-busy={busy || loading || searching}>
      {(category !== '' || bulkCount > 0) && (
        <div className="knowledge-entries-bar">
          <span>
            {category && <strong>{category}</strong>} {t('当前显示 {{count}} 条', { count: entries.length })}
          </span>
          {bulkCount > 0 && (
            <button type="button" className="button compact" disabled={busy} onClick={props.openBulkShare}>
              <Share2 size={14} aria-hidden="true" />
              {t('分享此分类中的条目（{{count}}）', { count: bulkCount })}
            </button>
          )}
        </div>
      )}
      {entries.length === 0 ? (
        <EmptyState loading={loading || searching} failed={props.failed} filtersActive={props.filtersActive} local={local} />
      ) : (
        shown.map((entry) => (
          <EntryCard
            key={entryKey(entry)}
            entry={entry}
            projects={props.projects}
            brains={props.brains}
            duplicated={duplicated.has(entry.id)}
            busy={busy}
            actions={props.actions}
          />
        ))
      )}
      {shown.length < entries.length && <div ref={end} className="knowledge-entries-end" aria-hidden="true" />}
      {!local && props.hasMore && (
        <button type="button" className="button knowledge-more" disabled={busy} onClick={props.loadMore}>
          {t('加载更多')}
        </button>
      )}
    </section>
  );
}
