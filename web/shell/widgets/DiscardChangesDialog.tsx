import { useCallback, useState, type ReactNode } from 'react';

import { t } from '../messages';
import { Button } from './Button';
import { Modal } from './Modal';

export interface DiscardChangesDialogProps {
  busy: boolean;
  discard: () => void;
  keep: () => void;
}

export function DiscardChangesDialog({ busy, discard, keep }: DiscardChangesDialogProps) {
  return (
    <Modal title={t('放弃未保存的修改？')} className="unsaved-changes-confirm" close={keep}>
      <p>{t('修改尚未保存。你可以继续编辑，或放弃修改后继续操作。')}</p>
      <div className="modal-actions">
        <Button disabled={busy} onClick={discard}>
          {t('放弃修改')}
        </Button>
        <Button variant="primary" onClick={keep}>
          {t('继续编辑')}
        </Button>
      </div>
    </Modal>
  );
}

export interface UnsavedChangesGuard {
  request: (action: () => void) => void;
  confirmation: ReactNode;
}

export function useUnsavedChangesGuard(unsaved: boolean, busy: boolean): UnsavedChangesGuard {
  const [pending, setPending] = useState<{ action: () => void } | null>(null);

  const request = useCallback(
    (action: () => void) => {
      if (busy) return;
      if (!unsaved) action();
      else setPending({ action });
    },
    [busy, unsaved],
  );

  const confirmation = pending ? (
    <DiscardChangesDialog
      busy={busy}
      keep={() => setPending(null)}
      discard={() => {
        if (busy) return;
        setPending(null);
        pending.action();
      }}
    />
  ) : null;

  return { request, confirmation };
}

export function useGuardedClose(unsaved: boolean, busy: boolean, close: () => void) {
  const { request, confirmation } = useUnsavedChangesGuard(unsaved, busy);
  const requestClose = useCallback(() => request(close), [request, close]);
  return { requestClose, confirmation };
}
