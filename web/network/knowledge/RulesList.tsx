import { FileText } from 'lucide-react';

import type { ProjectSummary } from '../../records/knowledge';
import { t } from '../../shell/messages';

export interface RulesListProps {
  projects: readonly ProjectSummary[];
  busy: boolean;
  edit: (projectID: string | null) => void;
}

export function RulesList({ projects, busy, edit }: RulesListProps) {
  const rows = [
    { id: null, name: t('本机主说明'), detail: 'AGENTS.md' },
    ...projects.map((project) => ({ id: project.id, name: project.name, detail: project.directory ?? '' })),
  ];
  return (
    <div className="knowledge-rules-list">
      <p className="muted">
        {t('本机说明适用于本机发起的任务；工作目录说明随对应目录加载。Wiki 正文只在需要时读取。')}
      </p>
      {rows.map((row) => (
        <div key={row.id ?? ''} className="knowledge-rules-row">
          <FileText size={16} aria-hidden="true" />
          <div>
            <strong>{row.name}</strong>
            <small>{row.detail}</small>
          </div>
          <button type="button" className="button compact" disabled={busy} onClick={() => edit(row.id)}>
            {t('编辑说明')}
          </button>
        </div>
      ))}
    </div>
  );
}
