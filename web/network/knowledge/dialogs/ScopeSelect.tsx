import type { ProjectSummary } from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { Field } from '../../../shell/widgets';

export interface ScopeSelectProps {
  projects: readonly ProjectSummary[];
  value: string | null;
  onChange: (projectID: string | null) => void;
  disabled?: boolean;
}

/** Where an entry applies: every work folder of this Node, or one project. */
export function ScopeSelect({ projects, value, onChange, disabled = false }: ScopeSelectProps) {
  return (
    <Field label={t('本机适用范围')}>
      <select value={value ?? ''} disabled={disabled} onChange={(event) => onChange(event.target.value || null)}>
        <option value="">{t('本机所有工作目录')}</option>
        {projects.map((project) => (
          <option key={project.id} value={project.id}>
            {project.name}
          </option>
        ))}
      </select>
    </Field>
  );
}
