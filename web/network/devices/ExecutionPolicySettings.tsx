// Whether this device runs work that other devices send, where, with which model and under which
// approval mode. The workspace keys this form by the policy's `updatedAt`, so a save starts afresh.
import { FolderOpen } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';

import type { ExecutionPolicy } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import { Field } from '../../shell/widgets';
import { approvalModeLabels } from '../../workspace/records/labels';
import { ReasoningChoice } from './ReasoningChoice';
import type { ExecutionPolicySettingsProps } from '../../workspace/mounts/mount-props';
import '../network.css';
import '../settings-pages.css';
import { ownValue } from '../../shell/own-key';

type ApprovalMode = ExecutionPolicy['approvalMode'];

// A type alias rather than an interface, so that it passes where a plain record is expected.
export type ExecutionPolicyFields = {
  enabled: boolean;
  approvalMode: ApprovalMode;
  projectID: string | null;
  model: string | null;
  reasoningEffort?: string | null;
};

/** The project records the snapshot carries; only `id` and `name` are read, and checked. */
export type ProjectEntry = Readonly<Record<string, unknown>>;

function projectChoices(projects: readonly ProjectEntry[]): { id: string; name: string }[] {
  return projects.flatMap((project) =>
    typeof project.id === 'string' ? [{ id: project.id, name: typeof project.name === 'string' ? project.name : project.id }] : [],
  );
}

export type { ExecutionPolicySettingsProps };

const MODES: readonly ApprovalMode[] = ['ask', 'auto', 'full'];
const MODE_OPTIONS: Readonly<Record<ApprovalMode, string>> = { ask: '请求批准（默认）', auto: '帮我批准', full: '允许任何操作' };
const MODE_EXPLANATIONS: Readonly<Record<ApprovalMode, string>> = {
  ask: '修改、命令和联网操作等待指定审批人处理。',
  auto: '项目内修改和命令自动批准；联网操作仍会询问。',
  full: '文件、命令、联网和项目外目录自动批准。敏感凭据与子代理仍禁止。',
};

export const SWITCH_OFF_FIELDS: ExecutionPolicyFields = { enabled: false, approvalMode: 'ask', projectID: null, model: null };

export function ExecutionPolicySettings({ policy, projects: projectRecords, models, actions }: ExecutionPolicySettingsProps) {
  const { busy } = actions;
  const projects = projectChoices(projectRecords);
  const [mode, setMode] = useState<ApprovalMode>(policy.approvalMode);
  const [project, setProject] = useState(policy.projectID ?? projects[0]?.id ?? '');
  const [model, setModel] = useState(policy.model ?? models[0]?.id ?? '');
  const [effort, setEffort] = useState<string | null>(policy.reasoningEffort ?? null);
  const [confirmed, setConfirmed] = useState(false);

  useEffect(() => setMode(policy.approvalMode), [policy.approvalMode, policy.updatedAt]);
  useEffect(() => setProject(policy.projectID ?? projects[0]?.id ?? ''), [policy.projectID, policy.updatedAt]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    setModel(policy.model ?? models[0]?.id ?? '');
    setEffort(policy.reasoningEffort ?? null);
  }, [policy.model, policy.reasoningEffort, policy.updatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  const projectValid = projects.some((candidate) => candidate.id === project);
  const chosenModel = models.find((candidate) => candidate.id === model);
  const modelValid = chosenModel !== undefined;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || !projectValid || !modelValid) return;
    void actions.saveExecutionPolicy({ enabled: true, approvalMode: mode, projectID: project, model: model || null, reasoningEffort: effort });
  };

  return (
    <div className="execution-policy">
      <div className="execution-policy-state">
        <span className="eyebrow">LOCAL EXECUTION CAPABILITY</span>
        <strong>
          <span className={policy.enabled ? 'status-dot online' : 'status-dot'} aria-hidden="true" />
          {policy.enabled ? t('本机执行能力已开放') : t('本机执行能力已关闭')}
        </strong>
        <p>{t('开放后，自动调度可把其他设备的任务安排到本机。模型、工作目录和审批方式由你设置。')}</p>
        <p>{t('已保存的审批模式：{{mode}}', { mode: ownValue(approvalModeLabels, policy.approvalMode) ?? policy.approvalMode })}</p>
        <details>
          <summary>{t('了解执行规则')}</summary>
          <p>
            {t('旧版受信邀请可接收后等待；自动调度只在能力开放且有空闲槽位时接受执行。 模型和审批模式由本机管理，路径与凭据不外传。Portable 任务使用独立普通文件夹。')}
          </p>
          <p>{t('新任务默认沿用已保存的审批模式；本机发起时可单独选择。已有任务继续使用创建时的模式。')}</p>
        </details>
      </div>
      <form className="execution-policy-form" onSubmit={submit}>
        <Field label={t('AI 审批模式')} hint={t(MODE_EXPLANATIONS[mode])}>
          <select value={mode} disabled={busy} onChange={(event) => setMode(event.target.value as ApprovalMode)}>
            {MODES.map((value) => (
              <option key={value} value={value}>
                {t(MODE_OPTIONS[value])}
              </option>
            ))}
          </select>
        </Field>
        {mode !== policy.approvalMode && <p role="status">{t('审批模式尚未保存，请点击下方按钮保存后生效。')}</p>}
        <Field label={t('本机项目')}>
          <select value={project} required disabled={busy} onChange={(event) => setProject(event.target.value)}>
            {project && !projectValid && <option value={project}>{t('已保存的项目暂不可用')}</option>}
            {!project && <option value="">{projects.length > 0 ? t('请选择工作目录') : t('请先添加本地项目')}</option>}
            {projects.map((candidate) => (
              <option key={candidate.id} value={candidate.id}>
                {candidate.name}
              </option>
            ))}
          </select>
        </Field>
        {project && !projectValid && <p role="status">{t('请重新选择可用的工作目录后保存。')}</p>}
        <Field label={t('执行模型')}>
          <select
            value={model}
            required
            disabled={busy}
            onChange={(event) => {
              setModel(event.target.value);
              setEffort(null);
            }}
          >
            {model && !modelValid && <option value={model}>{`${t('已保存的模型暂不可用')} · ${model}`}</option>}
            {!model && <option value="">{models.length > 0 ? t('请选择模型') : t('请先连接本机模型')}</option>}
            {models.map((candidate) => (
              <option key={candidate.id} value={candidate.id}>
                {candidate.name}
              </option>
            ))}
          </select>
        </Field>
        {model && !modelValid && <p role="status">{t('请检查模型连接，或选择可用的模型后保存。')}</p>}
        <ReasoningChoice efforts={chosenModel?.reasoningEfforts ?? []} value={effort} disabled={busy} onChange={setEffort} />
        <label className="execution-policy-confirm">
          <input type="checkbox" required checked={confirmed} disabled={busy} onChange={(event) => setConfirmed(event.target.checked)} />
          <span>{t('我确认所有已配对设备都可把任务交给该项目；模型请求可能包含任务说明和项目代码。')}</span>
        </label>
        <div className="execution-policy-actions">
          <button type="submit" className="button primary" disabled={busy || !projectValid || !modelValid}>
            <FolderOpen size={15} aria-hidden="true" />
            {policy.enabled ? t('保存执行设置') : t('开启执行能力')}
          </button>
          {policy.enabled && (
            <button type="button" className="button danger" disabled={busy} onClick={() => void actions.saveExecutionPolicy(SWITCH_OFF_FIELDS)}>
              {t('关闭执行能力')}
            </button>
          )}
        </div>
      </form>
    </div>
  );
}
