import type { KnowledgeBrain } from '../../records/knowledge';
import { t } from '../../shell/messages';
import type { KnowledgeCounts, KnowledgeFilter } from './library-model';

const PILLS: ReadonlyArray<readonly [KnowledgeFilter, string, keyof KnowledgeCounts]> = [
  ['all', '全部', 'total'],
  ['private', '本机私有', 'private'],
  ['shared', '已分享给 Brain', 'shared'],
  ['skill', 'Skills', 'skill'],
  ['memory', 'Wiki', 'memory'],
];

export function OverviewStrip({
  counts,
  filter,
  choose,
}: {
  counts: KnowledgeCounts;
  filter: KnowledgeFilter;
  choose: (filter: KnowledgeFilter) => void;
}) {
  return (
    <div className="knowledge-overview-strip" role="group" aria-label={t('共享状态总览')}>
      {PILLS.map(([value, label, count]) => (
        <button key={value} type="button" aria-pressed={filter === value} onClick={() => choose(value)}>
          <span>{t(label)}</span>
          <strong>{counts[count]}</strong>
        </button>
      ))}
    </div>
  );
}

export interface CatalogToolbarProps {
  brains: readonly KnowledgeBrain[];
  source: string;
  setSource: (source: string) => void;
  filter: KnowledgeFilter;
  setFilter: (filter: KnowledgeFilter) => void;
  brainFilter: string;
  setBrainFilter: (id: string) => void;
  query: string;
  setQuery: (text: string) => void;
  filtersActive: boolean;
  clearFilters: () => void;
  busy: boolean;
  addSkill: () => void;
  newMemory: () => void;
}

const TYPE_PILLS: ReadonlyArray<readonly [KnowledgeFilter, string]> = [
  ['all', '全部'],
  ['skill', 'Skills'],
  ['memory', 'Wiki'],
];

export function CatalogToolbar(props: CatalogToolbarProps) {
  const { brains, source, filter, busy } = props;
  const local = source === 'local';
  return (
    <div className="knowledge-toolbar">
      <select aria-label={t('知识库来源')} value={source} onChange={(event) => props.setSource(event.target.value)}>
        <option value="local">{t('本机')}</option>
        {brains.map((brain) => (
          <option key={brain.id} value={brain.id}>
            {brain.name}
          </option>
        ))}
      </select>
      {!local && (
        <div className="knowledge-type-pills" role="group" aria-label={t('类型筛选')}>
          {TYPE_PILLS.map(([value, label]) => (
            <button key={value} type="button" aria-pressed={filter === value} onClick={() => props.setFilter(value)}>
              {t(label)}
            </button>
          ))}
        </div>
      )}
      {local && filter === 'shared' && brains.length > 1 && (
        <select
          aria-label={t('按分享的 Brain 筛选')}
          value={props.brainFilter}
          onChange={(event) => props.setBrainFilter(event.target.value)}
        >
          <option value="">{t('全部已分享 Brain')}</option>
          {brains.map((brain) => (
            <option key={brain.id} value={brain.id}>
              {brain.name}
            </option>
          ))}
        </select>
      )}
      <input
        type="search"
        className="knowledge-search"
        aria-label={t('搜索技能与记忆')}
        placeholder={t('搜索名称、用途或分类')}
        value={props.query}
        onChange={(event) => props.setQuery(event.target.value)}
      />
      {props.filtersActive && (
        <button type="button" className="button" onClick={props.clearFilters}>
          {t('清除筛选')}
        </button>
      )}
      {local && (
        <>
          <button type="button" className="button" disabled={busy} onClick={props.addSkill}>
            {t('添加 Skill')}
          </button>
          <button type="button" className="button primary" disabled={busy} onClick={props.newMemory}>
            {t('新建记忆')}
          </button>
        </>
      )}
    </div>
  );
}
