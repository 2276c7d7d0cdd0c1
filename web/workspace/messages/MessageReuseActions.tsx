// The actions that take a message back into the composer: copy, quote and re-edit. Each is tried
// on the shown draft first, so a refusal shows its reason and leaves the draft as it was.
import { PencilLine, Quote } from 'lucide-react';
import { useState } from 'react';

import { t } from '../../shell/messages';
import { CopyButton, Modal } from '../../shell/widgets';
import { APPLY_FAILURE_TEXTS, type ApplyRequest, type ApplyResult } from '../drafts/draft-edits';
import { parseMessageText } from '../drafts/composed-text';
import type { ConversationDraft } from '../drafts/draft-model';
import { useWorkspaceOperationsOptional } from '../operations/workspace-operations';
import { QuoteCard } from './QuoteCard';
import { type ReuseChoice, reEditRoute, reuseRequest, trialOf, useReuseDraft } from './reuse-draft';

export interface MessageReuseActionsProps {
  text: string;
  draft?: ConversationDraft;
  existingConversation?: boolean;
  onApply?: (request: ApplyRequest) => boolean;
  disabled?: boolean;
  allowReuse?: boolean;
  reuseLabel?: string;
  showQuote?: boolean;
  iconOnly?: boolean;
  className?: string;
  /** Called after a successful apply (the template library closes then). */
  onApplied?: () => void;
}

function failureText(result: ApplyResult): string {
  if (result.ok) return '';
  if (result.reason === 'too-long') return t(APPLY_FAILURE_TEXTS['too-long'], { length: result.length, limit: result.limit });
  return t(APPLY_FAILURE_TEXTS[result.reason]);
}

export function MessageReuseActions(props: MessageReuseActionsProps) {
  const { text, allowReuse = true, showQuote = true, iconOnly = false, className = '' } = props;
  const shown = useReuseDraft();
  const operations = useWorkspaceOperationsOptional();
  const current = () => {
    const read = shown?.read();
    return { draft: props.draft ?? read?.draft, existing: props.existingConversation ?? read?.existingConversation ?? false };
  };
  const onApply = props.onApply ?? operations?.applyToComposer;
  const [error, setError] = useState('');
  const [dialogDraft, setDialogDraft] = useState<ConversationDraft | null>(null);
  const dialogOpen = dialogDraft !== null;
  const reuseLabel = props.reuseLabel ?? t('重新编辑');
  const unavailable = props.disabled || text.trim() === '' || (!props.draft && !shown) || !onApply;

  const run = (choice: ReuseChoice): boolean => {
    const { draft, existing } = current();
    if (!draft || !onApply) return false;
    const trial = trialOf(choice, draft, existing);
    if (!trial.ok) {
      setError(failureText(trial));
      return false;
    }
    if (!onApply(reuseRequest(choice, draft))) {
      setError(t(APPLY_FAILURE_TEXTS['draft-changed']));
      return false;
    }
    setError('');
    setDialogDraft(null);
    props.onApplied?.();
    return true;
  };
  const reuse = { text, mode: 'reuse' as const, fromUser: allowReuse };

  return (
    <div className={`message-reuse-actions ${className}`.trim()}>
      {showQuote ? <CopyButton text={text} label={t('复制这条消息')} iconOnly={iconOnly} className="message-reuse-button" /> : null}
      {showQuote ? (
        <button
          type="button"
          className={`message-reuse-button${iconOnly ? '' : ' has-label'}`}
          title={t('引用这条消息')}
          aria-label={t('引用这条消息')}
          disabled={unavailable}
          onClick={() => run({ text, mode: 'quote', placement: 'append', fromUser: allowReuse })}
        >
          {iconOnly ? <Quote size={14} aria-hidden /> : t('引用这条消息')}
        </button>
      ) : null}
      {allowReuse ? (
        <button
          type="button"
          className={`message-reuse-button${iconOnly ? '' : ' has-label'}`}
          title={reuseLabel}
          aria-label={reuseLabel}
          disabled={unavailable}
          onClick={() => {
            const { draft } = current();
            if (!draft) return;
            if (reEditRoute(draft) === 'apply') run({ ...reuse, placement: 'append' });
            else {
              setError('');
              setDialogDraft(draft);
            }
          }}
        >
          {iconOnly ? <PencilLine size={14} aria-hidden /> : reuseLabel}
        </button>
      ) : null}
      {error && !dialogOpen ? (
        <p className="message-reuse-error" role="alert">
          {error}
        </p>
      ) : null}
      {dialogDraft ? (
        <ReuseDialog
          title={reuseLabel}
          text={text}
          draft={dialogDraft}
          existing={current().existing}
          error={error}
          close={() => {
            setDialogDraft(null);
            setError('');
          }}
          run={(placement) => run({ ...reuse, placement, ...(placement === 'replace' ? { replaceConfirmed: true } : {}) })}
        />
      ) : null}
    </div>
  );
}

function ReuseDialog(props: {
  title: string;
  text: string;
  draft: ConversationDraft;
  existing: boolean;
  error: string;
  close: () => void;
  run: (placement: 'append' | 'replace') => void;
}) {
  const parsed = parseMessageText(props.text);
  const append = trialOf({ text: props.text, mode: 'reuse', placement: 'append', fromUser: true }, props.draft, props.existing);
  const replace = trialOf({ text: props.text, mode: 'reuse', placement: 'replace', fromUser: true, replaceConfirmed: true }, props.draft, props.existing);
  return (
    <Modal title={props.title} close={props.close} className="message-reuse-modal">
      <p>{t('原消息保持不变。选择如何放入输入框，确认发送后才会执行。')}</p>
      <p className="muted">{t('当前附件和设备选择会保留。')}</p>
      {parsed.quote ? <QuoteCard quote={parsed.quote} /> : null}
      <label className="field">
        <span>{t('要加入的正文')}</span>
        <textarea readOnly rows={6} value={parsed.text} />
      </label>
      {!append.ok ? <p role="status">{failureText(append)}</p> : null}
      {props.error ? (
        <p className="message-reuse-error" role="alert">
          {props.error}
        </p>
      ) : null}
      <div className="modal-actions">
        <button className="button" type="button" onClick={props.close}>
          {t('取消')}
        </button>
        <button className="button" type="button" disabled={!replace.ok} onClick={() => props.run('replace')}>
          {t('替换草稿正文')}
        </button>
        <button type="button" className="button primary" disabled={!append.ok} onClick={() => props.run('append')}>
          {t('追加到草稿')}
        </button>
      </div>
    </Modal>
  );
}
