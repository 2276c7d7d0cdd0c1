import { ChevronDown, ChevronRight, FolderOpen } from 'lucide-react';

import type { KnowledgeOrganization } from '../../records/knowledge';
import { t } from '../../shell/messages';
import { categoryIndent, type CategoryRow } from './library-model';
import { localTime } from './local-time';

export interface CategoryOutlineProps {
  total: number;
  rows: readonly CategoryRow[];
  selected: string;
  select: (path: string) => void;
  toggle: (path: string) => void;
  local: boolean;
  organization: KnowledgeOrganization | null;
  organize: () => void;
  busy: boolean;
}

export function CategoryOutline({ total, rows, selected, select, toggle, local, organization, organize, busy }: CategoryOutlineProps) {
  const duplicateGroups = organization?.duplicates.length ?? 0;
  return (
    <nav className="knowledge-tree" aria-label={t('分类大纲')}>
      <h3>
        {t('分类大纲')} <small>{total}</small>
      </h3>
      <button
        type="button"
        className="knowledge-tree-root"
        aria-current={selected === '' ? 'true' : undefined}
        onClick={() => select('')}
      >
        <span>{t('全部分类')}</span>
        <small>{total}</small>
      </button>
      <ul role="tree" aria-label={t('分类层级')}>
        {rows.map(({ node, hasChildren, expanded }) => (
          <li
            key={node.path}
            role="treeitem"
            aria-level={node.depth + 1}
            aria-expanded={hasChildren ? expanded : undefined}
            aria-selected={selected === node.path}
            style={{ paddingInlineStart: categoryIndent(node.depth) }}
          >
            {hasChildren ? (
              <button
                type="button"
                className="knowledge-tree-chevron"
                aria-label={expanded ? t('收起分类') : t('展开分类')}
                onClick={() => toggle(node.path)}
              >
                {expanded ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
              </button>
            ) : (
              <span className="knowledge-tree-spacer" aria-hidden="true" />
            )}
            <button
              type="button"
              className="knowledge-tree-node"
              title={node.path}
              aria-current={selected === node.path ? 'true' : undefined}
              onClick={() => select(node.path)}
            >
              <FolderOpen size={14} aria-hidden="true" />
              <span className="knowledge-tree-label">{node.label}</span>
              {local && node.shared > 0 && (
                <span className="knowledge-shared-dot" title={t('含 {{count}} 条已分享条目', { count: node.shared })} />
              )}
              <small>{node.count}</small>
            </button>
          </li>
        ))}
      </ul>
      {local && (
        <footer className="knowledge-tree-footer">
          <button type="button" className="button compact" disabled={busy} onClick={organize}>
            {t('整理记忆')}
          </button>
          {organization && (
            <small>
              {t('上次整理')} {localTime(organization.at)}
              {duplicateGroups > 0 && <> · {t('重复正文分组：{{count}}', { count: duplicateGroups })}</>}
            </small>
          )}
        </footer>
      )}
    </nav>
  );
}
