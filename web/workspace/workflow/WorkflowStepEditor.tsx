// The editor of a step that has not started: its name, requirement, preferred device and the steps
// it depends on. The service checks the dependencies again when it is saved.
import { type FormEvent, useEffect, useRef } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow } from '../../records/workflow';
import { t } from '../../shell/messages';
import { Button, Field, Modal } from '../../shell/widgets';

export interface StepDraft {
  id: string;
  title: string;
  instructions: string;
  dependsOn: string[];
  nodeID: string | null;
  resources?: unknown;
  software?: unknown;
  requirements?: unknown;
}

export interface WorkflowStepEditorProps {
  value: Workflow;
  data: Pick<Bootstrap, 'network'>;
  draft: StepDraft;
  busy: boolean;
  nodeName: (id: string) => string;
  change: (draft: StepDraft) => void;
  save: () => void;
  close: () => void;
}

export const STEP_TITLE_LIMIT = 160;
export const STEP_INSTRUCTIONS_LIMIT = 12_000;

export function WorkflowStepEditor({ value, data, draft, busy, nodeName, change, save, close }: WorkflowStepEditorProps) {
  const title = useRef<HTMLInputElement>(null);
  useEffect(() => title.current?.focus(), []);
  const localID = data.network.local?.id;
  const devices = [...(localID ? [localID] : []), ...(data.network.paired ?? []).map((node) => node.id).filter((id) => id !== localID)];
  const others = value.steps.filter((step) => step.id !== draft.id);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    save();
  };
  return (
    <Modal title={t('修改尚未开始的步骤')} subtitle={t('依赖关系会重新检查；已开始的执行保留原要求。')} close={() => (busy ? undefined : close())}>
      <form className="workflow-step-editor" onSubmit={submit}>
        <Field label={t('步骤名称')}>
          <input ref={title} required maxLength={STEP_TITLE_LIMIT} value={draft.title} onChange={(event) => change({ ...draft, title: event.target.value })} />
        </Field>
        <Field label={t('步骤要求')}>
          <textarea required rows={5} maxLength={STEP_INSTRUCTIONS_LIMIT} value={draft.instructions} onChange={(event) => change({ ...draft, instructions: event.target.value })} />
        </Field>
        <Field label={t('首选执行 Node')}>
          <select value={draft.nodeID ?? ''} disabled={value.target.mode === 'locked'} onChange={(event) => change({ ...draft, nodeID: event.target.value || null })}>
            <option value="">{t('自动选择')}</option>
            {devices.map((id) => (
              <option key={id} value={id}>
                {nodeName(id)}
              </option>
            ))}
          </select>
        </Field>
        {others.length > 0 ? (
          <fieldset className="workflow-step-dependencies">
            <legend>{t('前置步骤')}</legend>
            {others.map((step) => (
              <label key={step.id}>
                <input
                  type="checkbox"
                  checked={draft.dependsOn.includes(step.id)}
                  onChange={(event) =>
                    change({ ...draft, dependsOn: event.target.checked ? [...draft.dependsOn, step.id] : draft.dependsOn.filter((id) => id !== step.id) })
                  }
                />
                {step.title}
              </label>
            ))}
          </fieldset>
        ) : null}
        <div className="modal-actions">
          <Button type="submit" variant="primary" disabled={busy}>
            {busy ? t('正在保存…') : t('保存修改')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
