// Confirms a new note or corrects one: its kind, its text and the excerpt of the source it rests
// on, which the service checks against the source when saving.
import { useState } from 'react';

import { t } from '../../shell/messages';
import type { ContextSourceRef, NoteKind } from './context-records';

export const NOTE_TEXT_LIMIT = 600;
export const NOTE_QUOTE_LIMIT = 1_000;

export interface NoteDraft {
  /** The corrected note's id; absent for a new note. */
  supersedes?: string;
  kind: NoteKind;
  text: string;
  source: ContextSourceRef;
}

export interface NoteEditorProps {
  initial: NoteDraft;
  disabled: boolean;
  save: (note: NoteDraft) => void;
  cancel: () => void;
}

export function NoteEditor({ initial, disabled, save, cancel }: NoteEditorProps) {
  const [kind, setKind] = useState<NoteKind>(initial.kind);
  const [text, setText] = useState(initial.text);
  const [quote, setQuote] = useState(initial.source.quote);
  const ready = text.trim() !== '' && quote.trim() !== '';
  return (
    <form
      className="context-note-editor"
      aria-label={t('确认会话条目')}
      onSubmit={(event) => {
        event.preventDefault();
        if (ready && !disabled) save({ ...initial, kind, text, source: { ...initial.source, quote } });
      }}
    >
      <h4>{t('确认会话条目')}</h4>
      <label>
        {t('类型')}
        <select value={kind} onChange={(event) => setKind(event.target.value as NoteKind)} disabled={disabled}>
          <option value="constraint">{t('约束')}</option>
          <option value="decision">{t('决定')}</option>
        </select>
      </label>
      <label>
        {t('条目内容')}
        <textarea value={text} maxLength={NOTE_TEXT_LIMIT} required onChange={(event) => setText(event.target.value)} disabled={disabled} />
      </label>
      <label>
        {t('来源原文摘录')}
        <textarea value={quote} maxLength={NOTE_QUOTE_LIMIT} required onChange={(event) => setQuote(event.target.value)} disabled={disabled} />
      </label>
      <p className="context-hint">{t('摘录必须与所选来源原文一致，保存时会校验。')}</p>
      <div className="context-actions">
        <button className="button compact" type="submit" disabled={!ready || disabled}>
          {t('确认并保存')}
        </button>
        <button className="button compact" type="button" onClick={cancel}>
          {t('取消')}
        </button>
      </div>
    </form>
  );
}
