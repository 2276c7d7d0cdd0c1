import type { FormEvent } from 'react';

import { t } from '../../../shell/messages';
import { Button, Field, Modal } from '../../../shell/widgets';
import { knowledgeLimits } from '../category-paths';
import type { RulesState } from '../use-library-dialogs';
import type { OperationRunner } from '../use-operation-runner';
import { DialogError } from './DialogError';

export interface InstructionsDialogProps {
  state: RulesState;
  change: (state: RulesState) => void;
  submit: (state: RulesState) => void;
  close: () => void;
  runner: OperationRunner;
}

export function InstructionsDialog({ state, change, submit, close, runner }: InstructionsDialogProps) {
  const { busy, error } = runner;
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) submit(state);
  };
  return (
    <Modal
      title={t('编辑说明')}
      subtitle={state.path}
      className="knowledge-editor"
      close={() => !busy && close()}
      returnFocus={runner.returnFocus('rules')}
    >
      <form className="knowledge-dialog-form" onSubmit={onSubmit}>
        <DialogError text={error} />
        <Field label={t('说明内容')}>
          <textarea
            rows={15}
            maxLength={knowledgeLimits.rulesChars}
            value={state.body}
            onChange={(event) => change({ ...state, body: event.target.value })}
          />
        </Field>
        <div className="modal-actions">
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
