import { BookMarked, CodeXml, Lock, Pencil, RotateCcwClock, Share2, Trash2 } from 'lucide-react';

import type { KnowledgeBrain, ProjectSummary } from '../../records/knowledge';
import { knowledgeErrorText } from '../../shell/api';
import { t, translateServiceText } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { KindPill } from './KindPill';
import type { LibraryEntry } from './library-model';
import { localTime } from './local-time';

export interface EntryCardActions {
  read: (entry: LibraryEntry) => void;
  share: (id: string) => void;
  history: (id: string, name: string) => void;
  edit: (id: string) => void;
  remove: (id: string) => void;
}

export interface EntryCardProps {
  entry: LibraryEntry;
  projects: readonly ProjectSummary[];
  brains: readonly KnowledgeBrain[];
  duplicated: boolean;
  busy: boolean;
  actions: EntryCardActions;
}

function projectPill(projectID: string | null, projects: readonly ProjectSummary[]): string {
  if (!projectID) return t('所有目录');
  return projects.find((project) => project.id === projectID)?.name ?? t('已关联项目');
}

function originPill(entry: LibraryEntry): string | null {
  if (!('sharedBrains' in entry)) return null;
  if (entry.provenance) return t('会话确认记忆');
  if (entry.origin === 'skill-draft') return t('Skill 草稿');
  if (entry.origin?.startsWith('task:')) return t('任务保存');
  return null;
}

// Typing and choosing categories re-list the cards; unchanged cards are not drawn again.
export const EntryCard = memoLocalised(function EntryCard({ entry, projects, brains, duplicated, busy, actions }: EntryCardProps) {
  const local = entry.brainID === null && 'sharedBrains' in entry;
  const origin = originPill(entry);
  return (
    <article className="knowledge-entry">
      <div className="knowledge-entry-text">
        <header>
          {entry.kind === 'skill' ? <CodeXml size={15} aria-hidden="true" /> : <BookMarked size={15} aria-hidden="true" />}
          <KindPill kind={entry.kind} />
          <button type="button" className="knowledge-entry-name" onClick={() => actions.read(entry)}>
            {entry.name}
          </button>
          {local && <span className="knowledge-pill">{projectPill(entry.projectID, projects)}</span>}
          {origin && <span className="knowledge-pill">{origin}</span>}
          {local && entry.withdrawnAt && <span className="knowledge-pill warning">{t('已撤回')}</span>}
        </header>
        <p>{entry.description || t('暂无用途说明')}</p>
        <small className="knowledge-entry-meta">
          {entry.category} · {entry.nodeName} · <span title={entry.revision}>{entry.revision.slice(0, 10)}</span> ·{' '}
          {localTime(entry.updatedAt)}
        </small>
        {local && (
          <div className="knowledge-sharing">
            {entry.sharedBrains.length > 0 ? (
              <>
                <span>{t('已分享给')}</span>
                {entry.sharedBrains.map((id) => {
                  const brain = brains.find((candidate) => candidate.id === id);
                  return (
                    <span key={id} className="knowledge-brain-chip">
                      <span className={`knowledge-online-dot${brain?.online ? ' online' : ''}`} aria-hidden="true" />
                      {brain?.name || id.slice(0, 8)}
                    </span>
                  );
                })}
              </>
            ) : (
              <span>
                <Lock size={12} aria-hidden="true" /> {t('仅本机私有')}
              </span>
            )}
          </div>
        )}
        {local && entry.error && (
          <p className="form-error">{knowledgeErrorText(entry.error) || translateServiceText(entry.error)}</p>
        )}
        {local && duplicated && <p className="muted">{t('存在相同正文，原始条目均已保留。')}</p>}
      </div>
      {local && (
        <div className="knowledge-entry-actions">
          <button type="button" className="button compact" disabled={busy} onClick={() => actions.share(entry.id)}>
            <Share2 size={14} aria-hidden="true" />
            {t('管理分享')}
          </button>
          {entry.kind === 'memory' && (
            <>
              <button type="button" className="button compact" disabled={busy} onClick={() => actions.history(entry.id, entry.name)}>
                <RotateCcwClock size={14} aria-hidden="true" />
                {t('历史版本')}
              </button>
              <button type="button" className="button compact" disabled={busy} onClick={() => actions.edit(entry.id)}>
                <Pencil size={14} aria-hidden="true" />
                {t('编辑记忆')}
              </button>
            </>
          )}
          <button type="button" className="button compact knowledge-remove" disabled={busy} onClick={() => actions.remove(entry.id)}>
            <Trash2 size={14} aria-hidden="true" />
            {t('移除条目')}
          </button>
        </div>
      )}
    </article>
  );
});
