import { X } from 'lucide-react';
import { useId, useLayoutEffect, useRef, type ReactNode } from 'react';

import { t } from '../messages';

export interface ModalProps {
  title: ReactNode;
  subtitle?: string;
  children?: ReactNode;
  close: () => void;
  className?: string;
  returnFocus?: HTMLElement | null;
}

/** While any dialog is open the document carries a mark, by which the page behind it holds still. */
function markOpenDialogs() {
  document.documentElement.toggleAttribute('data-dialog-open', document.querySelector('dialog.conversation-modal[open]') !== null);
}

function focusMayReturnTo(element: HTMLElement, dialog: HTMLDialogElement | null): boolean {
  if (!element.isConnected || element.closest('[inert]')) return false;
  const active = document.activeElement;
  // Focus that the person has already moved elsewhere in the page is left alone.
  return active === null || active === document.body || (dialog !== null && dialog.contains(active));
}

export function Modal({ title, subtitle, children, close, className = '', returnFocus }: ModalProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const closeRef = useRef(close);
  closeRef.current = close;
  const headingId = useId();
  const subtitleId = useId();

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    const active = document.activeElement;
    const remembered = returnFocus ?? (active instanceof HTMLElement ? active : null);
    let mounted = true;
    // Chromium may close a modal on a repeated Escape even when its cancel was prevented; while
    // the caller still renders it, it stays open.
    const reopen = () => {
      if (mounted && dialog?.isConnected && !dialog.open) dialog.showModal();
    };
    if (dialog && !dialog.open) {
      dialog.showModal();
      // The field marked to take the focus gets it once the dialog shows: focus asked for while
      // the dialog was still closed (React's autoFocus) is lost, and the dialog would give it to
      // its first control, the close button.
      dialog.querySelector<HTMLElement>('[data-autofocus]')?.focus();
    }
    markOpenDialogs();
    dialog?.addEventListener('close', reopen);
    return () => {
      mounted = false;
      dialog?.removeEventListener('close', reopen);
      if (dialog?.open) dialog.close();
      markOpenDialogs();
      if (remembered && focusMayReturnTo(remembered, dialog)) remembered.focus({ preventScroll: true });
    };
    // Focus is remembered once, for the life of the dialog.
  }, []);

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    // Escape must not close the dialog behind the caller's back: the caller decides.
    const onCancel = (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
      closeRef.current();
    };
    dialog.addEventListener('cancel', onCancel);
    return () => dialog.removeEventListener('cancel', onCancel);
  }, []);

  return (
    <dialog
      ref={dialogRef}
      className={`modal conversation-modal ${className}`.trim()}
      aria-labelledby={headingId}
      aria-describedby={subtitle ? subtitleId : undefined}
    >
      <div className="modal-heading">
        <div>
          <h2 id={headingId}>{title}</h2>
          {subtitle && (
            <p id={subtitleId} title={subtitle}>
              {subtitle}
            </p>
          )}
        </div>
        <button type="button" className="icon-button" aria-label={t('关闭')} onClick={() => closeRef.current()}>
          <X size={20} aria-hidden="true" />
        </button>
      </div>
      {children}
    </dialog>
  );
}
