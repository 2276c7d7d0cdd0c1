// Refusing queued work from another device asks for a reason: it is kept in the conversation and
// sent to the device that asked, so a blank one is not accepted.
import { type FormEvent, useState } from 'react';

import { t } from '../../shell/messages';
import { Button, Field, Modal } from '../../shell/widgets';
import type { NodeQueueEntry } from '../../records/network';

export const REJECTION_REASON_LIMIT = 500;

export interface QueueEntryRejectionDialogProps {
  entry: NodeQueueEntry;
  /** The title of the entry's conversation, when the snapshot has it. */
  conversationTitle: string | undefined;
  busy: boolean;
  /** A queue write's outcome is unknown; nothing else may be sent until it is confirmed. */
  pending: boolean;
  error: string;
  close: () => void;
  reject: (entry: NodeQueueEntry, action: 'reject', reason: string) => Promise<boolean>;
  retry: () => Promise<boolean>;
}

export function QueueEntryRejectionDialog({ entry, conversationTitle, busy, pending, error, close, reject, retry }: QueueEntryRejectionDialogProps) {
  const [reason, setReason] = useState('');
  const locked = busy || pending;
  const closeUnlessBusy = () => {
    if (!busy) close();
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = reason.trim();
    if (trimmed === '' || locked) return;
    if (await reject(entry, 'reject', trimmed)) close();
  };

  return (
    <Modal title={t('拒绝执行此项工作')} subtitle={conversationTitle || t('尚未开始的排队项')} close={closeUnlessBusy}>
      <form className="modal-form" onSubmit={(event) => void submit(event)}>
        <Field label={t('拒绝原因')} hint={t('原因会保存在原会话，并告知任务发起方。')}>
          <textarea
            name="reason"
            required
            maxLength={REJECTION_REASON_LIMIT}
            rows={3}
            placeholder={t('说明这台 Node 无法继续执行的原因')}
            value={reason}
            disabled={locked}
            onChange={(event) => setReason(event.target.value)}
          />
        </Field>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="modal-actions">
          <Button onClick={closeUnlessBusy} disabled={busy}>
            {t('返回')}
          </Button>
          {pending ? (
            <Button onClick={() => void retry()} disabled={busy}>
              {t('重试确认')}
            </Button>
          ) : null}
          <Button type="submit" variant="danger" disabled={locked}>
            {t('拒绝执行')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
