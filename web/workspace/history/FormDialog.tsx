// The frame of the history's small form dialogs (rename, directory alias, work folder): a modal
// whose form holds the fields, the alerts that have a text, and "取消" beside the submit button.
// While a request runs, the dialog cannot be closed and its buttons are disabled.
import { type ReactNode, useState } from 'react';

import { t } from '../../shell/messages';
import { Button, Modal } from '../../shell/widgets';

export interface FormDialogProps {
  title: string;
  subtitle?: string;
  className: string;
  formClassName?: string;
  busy: boolean;
  close: () => void;
  submit: () => void;
  submitLabel: string;
  submitDisabled?: boolean;
  /** Alert texts under the fields; an empty one is not shown. */
  alerts: readonly string[];
  /** Buttons before "取消". */
  actions?: ReactNode;
  children: ReactNode;
}

export function FormDialog({ title, subtitle, className, formClassName, busy, close, submit, submitLabel, submitDisabled = false, alerts, actions, children }: FormDialogProps) {
  const guardedClose = () => {
    if (!busy) close();
  };
  return (
    <Modal title={title} {...(subtitle ? { subtitle } : {})} close={guardedClose} className={className}>
      <form
        {...(formClassName ? { className: formClassName } : {})}
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        {children}
        {alerts.map((text, index) =>
          text ? (
            <p key={index} className="error" role="alert">
              {text}
            </p>
          ) : null,
        )}
        <div className="modal-actions">
          {actions}
          <Button onClick={guardedClose} disabled={busy}>
            {t('取消')}
          </Button>
          <Button type="submit" variant="primary" disabled={busy || submitDisabled}>
            {submitLabel}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

/** One text field that a check may refuse: typing again takes the refusal away. */
export function useCheckedText(initial: string): { value: string; refused: boolean; change: (value: string) => void; refuse: () => void } {
  const [value, setValue] = useState(initial);
  const [refused, setRefused] = useState(false);
  return {
    value,
    refused,
    change: (next) => {
      setValue(next);
      setRefused(false);
    },
    refuse: () => setRefused(true),
  };
}
