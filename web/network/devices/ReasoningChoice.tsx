// The reasoning level for the chosen model. The workspace's own reasoning picker is not built yet;
// this select stands in for it with the same inputs (the model's efforts, the value, a change).
import { t } from '../../shell/messages';
import { Field } from '../../shell/widgets';

export interface ReasoningChoiceProps {
  efforts: readonly string[];
  value: string | null;
  disabled: boolean;
  onChange: (effort: string | null) => void;
}

export function ReasoningChoice({ efforts, value, disabled, onChange }: ReasoningChoiceProps) {
  if (efforts.length === 0) return null;
  return (
    <Field label={t('推理强度')}>
      <select value={value ?? ''} disabled={disabled} onChange={(event) => onChange(event.target.value || null)}>
        <option value="">{t('默认')}</option>
        {efforts.map((effort) => (
          <option key={effort} value={effort}>
            {effort}
          </option>
        ))}
      </select>
    </Field>
  );
}
