import { FolderOpen } from 'lucide-react';
import type { FormEvent } from 'react';

import type { ProjectSummary } from '../../../records/knowledge';
import { chooseProjectDirectory, isDesktop } from '../../../shell/bridge';
import { t } from '../../../shell/messages';
import { Button, Field, Modal } from '../../../shell/widgets';
import type { AddSkillState } from '../use-library-dialogs';
import type { OperationRunner } from '../use-operation-runner';
import { DialogError } from './DialogError';
import { ScopeSelect } from './ScopeSelect';

export interface AddSkillDialogProps {
  state: AddSkillState;
  change: (state: AddSkillState) => void;
  submit: (state: AddSkillState) => void;
  close: () => void;
  runner: OperationRunner;
  projects: readonly ProjectSummary[];
}

export function AddSkillDialog({ state, change, submit, close, runner, projects }: AddSkillDialogProps) {
  const { busy, error, run } = runner;
  const ready = !busy && state.directory.trim() !== '';
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (ready) submit(state);
  };
  // The picker answers null when cancelled: the field keeps what it had.
  const pick = () =>
    void run(async () => {
      const chosen = await chooseProjectDirectory();
      if (chosen) change({ ...state, directory: chosen });
    });
  return (
    <Modal title={t('添加 Skill')} close={() => !busy && close()}>
      <form className="knowledge-dialog-form" onSubmit={onSubmit}>
        <DialogError text={error} />
        <Field
          label={t('Skill 文件夹')}
          hint={t('选择直接包含 SKILL.md 的目录，脚本和参考文件会按需取用，登记与分享均不执行脚本。')}
        >
          <span className="knowledge-folder-row">
            <input
              required
              value={state.directory}
              disabled={busy}
              onChange={(event) => change({ ...state, directory: event.target.value })}
            />
            {isDesktop && (
              <Button onClick={pick} disabled={busy}>
                <FolderOpen size={15} aria-hidden="true" />
                {t('选择文件夹')}
              </Button>
            )}
          </span>
        </Field>
        <ScopeSelect
          projects={projects}
          value={state.projectID}
          disabled={busy}
          onChange={(projectID) => change({ ...state, projectID })}
        />
        <div className="modal-actions">
          <Button onClick={close} disabled={busy}>
            {t('取消')}
          </Button>
          <Button type="submit" variant="primary" disabled={!ready}>
            {t('添加')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
