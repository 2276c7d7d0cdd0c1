import { t } from '../../shell/messages';

export interface TokenLimitInputProps {
  label: string;
  min: number;
  max: number;
  value: number;
  disabled: boolean;
  required?: boolean;
  change: (value: number) => void;
}

/** A whole-number limit; an emptied field holds NaN, which the connection rules refuse. */
export function TokenLimitInput({ label, min, max, value, disabled, required = false, change }: TokenLimitInputProps) {
  return (
    <label className="field">
      <span>{t(label)}</span>
      <input
        type="number"
        required={required}
        min={min}
        max={max}
        value={Number.isFinite(value) ? value : ''}
        disabled={disabled}
        onChange={(event) => change(event.target.value.trim() === '' ? Number.NaN : Number(event.target.value))}
      />
    </label>
  );
}
