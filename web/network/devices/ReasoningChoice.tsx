// The reasoning level for the chosen model, through the workspace's reasoning picker.
import { t } from '../../shell/messages';
import { ReasoningPicker } from '../../workspace/pickers/ReasoningPicker';

export interface ReasoningChoiceProps {
  efforts: readonly string[];
  value: string | null;
  disabled: boolean;
  onChange: (effort: string | null) => void;
}

export function ReasoningChoice({ efforts, value, disabled, onChange }: ReasoningChoiceProps) {
  if (efforts.length === 0 && value === null) return null;
  return (
    <div className="field reasoning-choice">
      <span>{t('推理强度')}</span>
      <ReasoningPicker model={{ reasoningEfforts: [...efforts] }} value={value} disabled={disabled} onChange={onChange} />
    </div>
  );
}
