import type { FormEvent } from 'react';

import type { ProjectSummary } from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { Button, Field, Modal } from '../../../shell/widgets';
import { CATEGORY_PATH_MAX, knowledgeLimits } from '../category-paths';
import type { MemoryDraft } from '../knowledge-requests';
import type { OperationRunner } from '../use-operation-runner';
import { DialogError } from './DialogError';
import { ScopeSelect } from './ScopeSelect';

export interface MemoryEditorDialogProps {
  draft: MemoryDraft;
  change: (draft: MemoryDraft) => void;
  submit: (draft: MemoryDraft) => void;
  openHistory: (id: string, name: string) => void;
  close: () => void;
  runner: OperationRunner;
  projects: readonly ProjectSummary[];
}

export function MemoryEditorDialog({ draft, change, submit, openHistory, close, runner, projects }: MemoryEditorDialogProps) {
  const { busy, error } = runner;
  const editing = draft.id !== undefined;
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) submit(draft);
  };
  return (
    <Modal
      title={editing ? t('编辑记忆') : t('新建记忆')}
      className="knowledge-editor"
      close={() => !busy && close()}
      returnFocus={editing ? runner.returnFocus('editor') : undefined}
    >
      <form className="knowledge-dialog-form" onSubmit={onSubmit}>
        <DialogError text={error} />
        <Field label={t('名称')}>
          <input required maxLength={120} value={draft.name} onChange={(event) => change({ ...draft, name: event.target.value })} />
        </Field>
        <Field label={t('用途摘要')} hint={t('Agent 先看到这段摘要，再决定是否读取正文。')}>
          <input
            maxLength={600}
            value={draft.description}
            onChange={(event) => change({ ...draft, description: event.target.value })}
          />
        </Field>
        <Field label={t('分类路径')} hint={t('例如：人物/张三/基本信息 或 人物/张三/工作')}>
          <input
            required
            maxLength={CATEGORY_PATH_MAX}
            value={draft.category}
            onChange={(event) => change({ ...draft, category: event.target.value })}
          />
        </Field>
        <ScopeSelect projects={projects} value={draft.projectID} onChange={(projectID) => change({ ...draft, projectID })} />
        <Field label={t('记忆正文')}>
          <textarea
            required
            rows={10}
            maxLength={knowledgeLimits.bodyChars}
            value={draft.body}
            onChange={(event) => change({ ...draft, body: event.target.value })}
          />
        </Field>
        <div className="modal-actions">
          {editing && draft.id && (
            <Button onClick={() => openHistory(draft.id!, draft.name)} disabled={busy}>
              {t('历史版本')}
            </Button>
          )}
          <Button onClick={close} disabled={busy}>
            {t('取消')}
          </Button>
          <Button type="submit" variant="primary" disabled={busy}>
            {t('保存')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
