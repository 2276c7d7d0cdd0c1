// The prompt template library: search, create, edit, delete, start from an example, and insert a
// template into the composer (never sent by itself).
import { FileText, PencilLine, Trash2 } from 'lucide-react';
import { useId } from 'react';

import { currentLanguage, t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import type { ApplyRequest } from '../drafts/draft-edits';
import type { ConversationDraft } from '../drafts/draft-model';
import { newRequestID } from '../drafts/draft-model';
import { MessageReuseActions } from '../messages/MessageReuseActions';
import { TemplateEditor } from './TemplateEditor';
import { TEMPLATE_EXAMPLES, TEMPLATE_LIMIT, filterTemplates, isValidTemplateText } from './template-rules';
import { type TemplateEditorState, useTemplateLibrary } from './use-template-library';
import './templates.css';

export interface PromptTemplateLibraryProps {
  scopeKey: string;
  draft: ConversationDraft;
  existingConversation: boolean;
  onApply: (request: ApplyRequest) => boolean;
  close: () => void;
}

function freshEditor(title = '', text = ''): TemplateEditorState {
  return { id: newRequestID(), title, text, initialTitle: '', initialText: '' };
}

export function PromptTemplateLibrary({ scopeKey, draft, existingConversation, onApply, close }: PromptTemplateLibraryProps) {
  const library = useTemplateLibrary(scopeKey);
  const { templates, loading, busy, editor, deleting, search } = library;
  const full = templates.length >= TEMPLATE_LIMIT;
  const creating = busy || loading || full;
  const shown = filterTemplates(templates, search, currentLanguage());
  const searchID = useId();

  const closeLibrary = () => {
    if (busy) return;
    if (editor) return; // the editor's own guarded close handles Escape while it is open
    if (deleting) {
      library.setDeleting(null);
      return;
    }
    close();
  };

  return (
    <Modal title={t('提示词模板')} close={closeLibrary} className="prompt-template-library">
      <p className="muted">{t('仅保存在本机当前账号。插入输入框后仍可编辑，不会自动发送或执行。')}</p>
      <div className="prompt-template-toolbar">
        <label htmlFor={searchID} className="visually-hidden">
          {t('搜索提示词模板')}
        </label>
        <input
          id={searchID}
          type="search"
          className="prompt-template-search"
          aria-label={t('搜索提示词模板')}
          placeholder={t('搜索名称或正文')}
          maxLength={200}
          value={search}
          onChange={(event) => library.setSearch(event.target.value)}
        />
        <button className="button compact" type="button" disabled={busy} onClick={() => void library.refresh()}>
          {t('刷新')}
        </button>
        <button type="button" className="button compact primary" disabled={creating} onClick={() => library.setEditor(freshEditor())}>
          {t('新建模板')}
        </button>
      </div>
      <div className="prompt-template-list-meta">
        <button className="button compact" type="button" disabled={creating || !isValidTemplateText(draft.text)} onClick={() => library.setEditor(freshEditor('', draft.text))}>
          {t('将当前草稿存为模板')}
        </button>
        <span className="prompt-template-count">
          {templates.length} / {TEMPLATE_LIMIT}
        </span>
      </div>
      {library.error && !editor ? (
        <p className="form-error" role="alert">
          {library.error}
        </p>
      ) : null}
      {loading ? (
        <p className="muted" aria-busy="true">{t('正在读取模板…')}</p>
      ) : shown.length === 0 ? (
        <p className="prompt-template-empty">{search.trim() ? t('没有匹配的模板。') : t('还没有保存模板。可以新建，或从下面的示例开始编辑。')}</p>
      ) : (
        <ul className="prompt-template-list">
          {shown.map((template) => (
            <li key={template.id} className="prompt-template-card">
              <div className="prompt-template-card-heading">
                <FileText className="prompt-template-row-icon" size={15} aria-hidden />
                <strong>{template.title}</strong>
                <span className="prompt-template-actions">
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={t('编辑模板：{{title}}', { title: template.title })}
                    title={t('编辑模板')}
                    disabled={busy}
                    onClick={() =>
                      library.setEditor({ id: template.id, revision: template.revision, title: template.title, text: template.text, initialTitle: template.title, initialText: template.text })
                    }
                  >
                    <PencilLine size={14} aria-hidden />
                  </button>
                  <button
                    type="button"
                    className="icon-button prompt-template-delete"
                    aria-label={t('删除模板：{{title}}', { title: template.title })}
                    title={t('删除模板')}
                    disabled={busy}
                    onClick={() => {
                      library.setError('');
                      library.setDeleting(template);
                    }}
                  >
                    <Trash2 size={14} aria-hidden />
                  </button>
                </span>
              </div>
              <pre>{template.text}</pre>
              <MessageReuseActions
                text={template.text}
                draft={draft}
                existingConversation={existingConversation}
                onApply={onApply}
                showQuote={false}
                reuseLabel={t('插入草稿')}
                disabled={busy}
                onApplied={close}
              />
            </li>
          ))}
        </ul>
      )}
      <details className="prompt-template-starters">
        <summary>{t('从常用示例开始')}</summary>
        <p className="muted">{t('示例只有在你编辑并保存后才会加入模板库。')}</p>
        {TEMPLATE_EXAMPLES.map((example) => (
          <button className="button compact" key={example.title} type="button" disabled={creating} onClick={() => library.setEditor(freshEditor(t(example.title), t(example.text)))}>
            {t(example.title)}
          </button>
        ))}
      </details>
      {editor ? (
        <TemplateEditor
          key={editor.id}
          state={editor}
          busy={busy}
          full={full}
          error={library.error}
          conflict={library.conflict}
          save={(state) => void library.save(state)}
          saveAsNew={(title, text) => {
            library.setConflict(null);
            library.setError('');
            library.setEditor(freshEditor(title, text));
          }}
          close={() => {
            library.setEditor(null);
            library.setConflict(null);
            library.setError('');
          }}
        />
      ) : null}
      {deleting ? (
        <Modal title={t('删除提示词模板')} close={() => !busy && library.setDeleting(null)} className="prompt-template-delete-dialog">
          <p>{t('删除“{{title}}”？此操作不能撤销，已经插入的草稿和历史消息保持不变。', { title: deleting.title })}</p>
          {library.error ? (
            <p className="form-error" role="alert">
              {library.error}
            </p>
          ) : null}
          <div className="modal-actions">
            <button className="button" type="button" disabled={busy} onClick={() => library.setDeleting(null)}>
              {t('取消')}
            </button>
            <button type="button" className="button danger" disabled={busy} onClick={() => void library.remove(deleting)}>
              {t('确认删除模板')}
            </button>
          </div>
        </Modal>
      ) : null}
    </Modal>
  );
}
