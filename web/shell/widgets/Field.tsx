import type { ReactNode } from 'react';

export interface FieldProps {
  label: ReactNode;
  children: ReactNode;
  hint?: ReactNode;
}

export function Field({ label, children, hint }: FieldProps) {
  return (
    <label className="field">
      <span>{label}</span>
      {children}
      {hint !== undefined && hint !== null && <small>{hint}</small>}
    </label>
  );
}
