// The editor of one template; closing it with changes asks first.
import { useState } from 'react';

import { t } from '../../shell/messages';
import { Modal, useGuardedClose } from '../../shell/widgets';
import type { PromptTemplateRecord } from '../mentions/slash-commands';
import { TEXT_LIMIT, TITLE_LIMIT, isValidTemplate } from './template-rules';
import type { TemplateEditorState } from './use-template-library';

export interface TemplateEditorProps {
  state: TemplateEditorState;
  busy: boolean;
  full: boolean;
  error: string;
  conflict: PromptTemplateRecord | null;
  save: (state: TemplateEditorState) => void;
  saveAsNew: (title: string, text: string) => void;
  close: () => void;
}

export function TemplateEditor({ state, busy, full, error, conflict, save, saveAsNew, close }: TemplateEditorProps) {
  const [title, setTitle] = useState(state.title);
  const [text, setText] = useState(state.text);
  const dirty = title !== state.initialTitle || text !== state.initialText;
  const valid = isValidTemplate({ title, text });
  const { requestClose, confirmation } = useGuardedClose(dirty, busy, close);
  return (
    <Modal title={state.revision ? t('编辑模板') : t('新建模板')} close={requestClose} className="prompt-template-editor">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (valid && !busy) save({ ...state, title, text });
        }}
      >
        <label className="field">
          <span>{t('模板名称')}</span>
          {/* eslint-disable-next-line jsx-a11y/no-autofocus */}
          <input autoFocus data-autofocus required maxLength={TITLE_LIMIT} value={title} onChange={(event) => setTitle(event.target.value)} />
        </label>
        <label className="field">
          <span>{t('模板正文')}</span>
          <textarea required rows={10} maxLength={TEXT_LIMIT} value={text} onChange={(event) => setText(event.target.value)} />
        </label>
        <p className="prompt-template-count">
          {text.length} / {TEXT_LIMIT}
        </p>
        {error ? (
          <p className="form-error" role="alert">
            {error}
          </p>
        ) : null}
        {conflict ? (
          <details className="prompt-template-conflict" open>
            <summary>{t('其他窗口保存的最新内容')}</summary>
            <strong>{conflict.title}</strong>
            <pre>{conflict.text}</pre>
            <button className="button compact" type="button" disabled={busy || full} onClick={() => saveAsNew(title, text)}>
              {t('将当前编辑另存为新模板')}
            </button>
          </details>
        ) : null}
        <div className="modal-actions">
          <button className="button" type="button" onClick={requestClose}>
            {t('取消')}
          </button>
          <button type="submit" className="button primary" disabled={busy || !valid}>
            {busy ? t('正在保存…') : t('保存')}
          </button>
        </div>
      </form>
      {confirmation}
    </Modal>
  );
}
