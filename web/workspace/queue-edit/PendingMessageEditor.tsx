// Edits a message that waits in a workflow's queue, before it starts. A failed save keeps the
// editor and its text; closing with changes asks first.
import { useRef, useState } from 'react';

import type { QueuedWorkflowMessage } from '../../records/workflow';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import { Modal, useGuardedClose } from '../../shell/widgets';
import { QuoteCard } from '../messages/QuoteCard';
import { MESSAGE_TEXT_LIMIT, composeQueuedText, isValidEditRequest, pendingEditErrorText, splitQueuedText } from './pending-message-rules';

export const PENDING_EDIT_TIMEOUT_MS = 15_000;

export interface PendingMessageEditorProps {
  workflowID: string;
  message: QueuedWorkflowMessage;
  onSaved?: (reply: unknown) => void;
  close: () => void;
}

export function PendingMessageEditor(props: PendingMessageEditorProps) {
  // Fixed when the editor opens, whatever the next snapshot says.
  const [opened] = useState(() => ({ workflowID: props.workflowID, message: props.message, parts: splitQueuedText(props.message.text) }));
  const [body, setBody] = useState(opened.parts.body);
  const [quote, setQuote] = useState(opened.parts.quote);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const running = useRef(false);
  const bodyRef = useRef<HTMLTextAreaElement>(null);
  const text = composeQueuedText(body, quote);
  const request = { requestID: opened.message.requestID, expectedText: opened.message.text, text };
  const valid = isValidEditRequest(request, body);
  const unchanged = text === opened.message.text;
  const { requestClose, confirmation } = useGuardedClose(!unchanged, saving, props.close);
  const attachments = opened.message.inputFiles?.length ?? 0;

  const save = async () => {
    if (running.current || !valid || unchanged) return;
    running.current = true;
    setSaving(true);
    try {
      const reply = await apiRequest(apiPath`/workflows/${opened.workflowID}/messages/edit`, request, { timeoutMilliseconds: PENDING_EDIT_TIMEOUT_MS });
      props.onSaved?.(reply);
      props.close();
    } catch (failure) {
      setError(t(pendingEditErrorText(failure)));
    } finally {
      running.current = false;
      setSaving(false);
    }
  };

  return (
    <Modal title={t('编辑待执行消息')} close={requestClose} className="pending-message-editor">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <p className="muted">{t('仅修改尚未开始执行的正文，附件和排队位置保持不变。保存不会继续已暂停的队列。')}</p>
        {quote ? (
          <QuoteCard
            quote={quote}
            disabled={saving}
            remove={() => {
              setQuote(null);
              bodyRef.current?.focus();
            }}
          />
        ) : null}
        <label className="field">
          <span>{t('消息正文')}</span>
          {/* eslint-disable-next-line jsx-a11y/no-autofocus */}
          <textarea ref={bodyRef} autoFocus data-autofocus required rows={10} maxLength={MESSAGE_TEXT_LIMIT} value={body} onChange={(event) => setBody(event.target.value)} />
        </label>
        <p className="pending-message-edit-count">
          {text.length} / {MESSAGE_TEXT_LIMIT}
        </p>
        {attachments > 0 ? <p className="muted">{t('保留 {{count}} 个附件。', { count: attachments })}</p> : null}
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="modal-actions">
          <button className="button" type="button" onClick={requestClose}>
            {t('取消')}
          </button>
          <button type="submit" className="button primary" disabled={saving || !valid || unchanged}>
            {saving ? t('正在保存…') : t('保存修改')}
          </button>
        </div>
      </form>
      {confirmation}
    </Modal>
  );
}
