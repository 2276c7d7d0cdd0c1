// The "knowledge" view: this Node's Skills and Wiki memories as a category outline beside a
// filtered list, the catalogues Brains share with this Node, and the instruction texts.
import { Layers, LibraryBig, RefreshCw, ScrollText } from 'lucide-react';

import { useMemo, useRef } from 'react';

import { projectSummaries } from '../../records/knowledge';
import { t } from '../../shell/messages';
import type { KnowledgeLibraryProps } from '../../workspace/mounts/mount-props';
import { CatalogToolbar, OverviewStrip } from './CatalogToolbar';
import { CategoryOutline } from './CategoryOutline';
import type { EntryCardActions } from './EntryCard';
import { EntryList } from './EntryList';
import { LibraryDialogs } from './LibraryDialogs';
import { RulesList } from './RulesList';
import { useKnowledgeLibrary } from './use-knowledge-library';
import { useLibraryDialogs } from './use-library-dialogs';
import type { LibraryNotice } from './use-operation-runner';
import './knowledge.css';

export type { KnowledgeLibraryProps };

const NOTICES: Readonly<Record<LibraryNotice, string>> = {
  refreshed: '本机目录已更新。',
  organized: '分类索引已整理，原文和历史版本均已保留。',
  registered: 'Skill 已添加，当前仅本机可见。',
  saved: '记忆已保存。',
  shared: '分享范围已更新。',
  rules: '说明已保存，后续任务开始时生效。',
};

export function KnowledgeLibrary({ projects: snapshotProjects }: KnowledgeLibraryProps) {
  const projects = useMemo(() => projectSummaries(snapshotProjects), [snapshotProjects]);
  const library = useKnowledgeLibrary();
  const dialogs = useLibraryDialogs(library);
  const { runner, catalog, tab, localSource, remote } = library;
  const { busy, error, notice } = runner;
  const loading = library.initialLoading;
  // The cards keep one set of actions for the life of the view, each calling the latest handler.
  const latest = useRef(dialogs);
  latest.current = dialogs;
  const actions = useMemo<EntryCardActions>(
    () => ({
      read: (entry) => void latest.current.openReader(entry),
      share: (id) => latest.current.openShare(id),
      history: (id, name) => void latest.current.openHistory(id, name),
      edit: (id) => void latest.current.openEditMemory(id),
      remove: (id) => latest.current.openRemove(id),
    }),
    [],
  );

  return (
    <section className="knowledge-library" aria-label={t('技能与记忆')}>
      <header className="knowledge-heading">
        <LibraryBig size={24} aria-hidden="true" />
        <div>
          <h2>{t('技能与记忆')}</h2>
          <p className="muted">{t('默认本机私有，手动分享给 Brain；先浏览摘要大纲，再按需读取正文，不执行脚本。')}</p>
        </div>
        <button type="button" className="button" disabled={busy || loading} onClick={() => void library.refresh()}>
          <RefreshCw size={15} className={busy || loading ? 'spin' : undefined} aria-hidden="true" />
          {t('刷新')}
        </button>
      </header>
      <div className="knowledge-tabs" role="tablist" aria-label={t('知识库分类')}>
        <button type="button" role="tab" aria-selected={tab === 'catalog'} disabled={busy} onClick={() => library.setTab('catalog')}>
          <Layers size={15} aria-hidden="true" />
          {t('知识大纲与目录')} <small>{library.counts.total}</small>
        </button>
        <button type="button" role="tab" aria-selected={tab === 'rules'} disabled={busy} onClick={() => library.setTab('rules')}>
          <ScrollText size={15} aria-hidden="true" />
          {t('本机与目录说明')}
        </button>
      </div>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {notice && (
        <p className="knowledge-notice" role="status">
          {t(NOTICES[notice])}
        </p>
      )}
      {tab === 'rules' ? (
        <RulesList projects={projects} busy={busy} edit={(projectID) => void dialogs.openRules(projectID)} />
      ) : (
        <>
          {localSource && <OverviewStrip counts={library.counts} filter={library.filter} choose={library.setFilter} />}
          <CatalogToolbar
            brains={catalog.brains}
            source={library.source}
            setSource={library.setSource}
            filter={library.filter}
            setFilter={library.setFilter}
            brainFilter={library.brainFilter}
            setBrainFilter={library.setBrainFilter}
            query={library.query}
            setQuery={library.setQuery}
            filtersActive={library.filtersActive}
            clearFilters={library.clearFilters}
            busy={busy}
            addSkill={dialogs.openAddSkill}
            newMemory={dialogs.openNewMemory}
          />
          {!localSource && (
            <p className="muted">{t('这里只显示向此 Brain 分享的目录。打开内容时会向来源 Node 核对最新版。')}</p>
          )}
          {!localSource && remote.result.unavailable.length > 0 && (
            <p className="knowledge-warning" role="status">
              {t('部分来源暂时不可用，当前目录可能不完整。')}
            </p>
          )}
          <div className="knowledge-layout">
            <CategoryOutline
              total={library.outlineEntries.length}
              rows={library.rows}
              selected={library.category}
              select={library.setCategory}
              toggle={library.toggleCollapsed}
              local={localSource}
              organization={catalog.organization}
              organize={() => void library.organize()}
              busy={busy}
            />
            <EntryList
              entries={library.listedEntries}
              local={localSource}
              category={library.category}
              bulkCount={library.bulkShareSet.length}
              openBulkShare={dialogs.openBulkShare}
              projects={projects}
              brains={catalog.brains}
              organization={catalog.organization}
              busy={busy}
              loading={loading}
              searching={remote.searching}
              failed={localSource ? library.loadFailed && !library.loaded : remote.failed}
              filtersActive={library.filtersActive}
              hasMore={remote.result.next !== null}
              loadMore={() => void library.loadMore()}
              actions={actions}
            />
          </div>
          <p className="muted knowledge-footnote">
            {t('记忆与 Skill 默认保留本机。自动整理仅更新分类索引并标记完全重复的正文，不调用模型，也不自动删除或分享。')}
          </p>
        </>
      )}
      <LibraryDialogs dialogs={dialogs} runner={runner} projects={projects} brains={catalog.brains} />
    </section>
  );
}
