// The settings of a new conversation beyond the composer's own choices: where it runs, how its
// steps are approved here, and what counts as done.
import type { WorkflowTarget } from '../../records/workflow';
import { t } from '../../shell/messages';
import { Button, Field, Modal } from '../../shell/widgets';
import type { ApprovalChoice } from '../drafts/draft-model';
import { CRITERIA_LIMIT } from '../drafts/draft-model';
import { approvalModeLabels } from '../records/labels';
import type { TargetMode } from './routing';
import { ownValue } from '../../shell/own-key';

export interface ComposerSettingsDialogProps {
  target: WorkflowTarget;
  /** The target device's label; empty without a target. */
  targetLabel: string;
  /** The target device is this device or a trusted peer. */
  targetKnown: boolean;
  staysHere: boolean;
  owner: boolean;
  approvalChoice: ApprovalChoice;
  policyApprovalMode: 'ask' | 'auto' | 'full';
  criteria: string;
  setTargetMode: (mode: TargetMode | null) => void;
  setExecutionLocation: (choice: 'local' | 'automatic') => void;
  setApprovalChoice: (choice: ApprovalChoice) => void;
  setCriteria: (criteria: string) => void;
  close: () => void;
}

const APPROVAL_MODES = ['ask', 'auto', 'full'] as const;

function settingHint(target: WorkflowTarget, label: string): string {
  if (target.mode === 'locked') return t('先分析与规划，全部执行锁定在 {{node}}；仍可查询其他节点的材料。', { node: label });
  if (target.mode === 'preferred') return t('先分析与规划，优先使用 {{node}}；必要时自动转交。', { node: label });
  return t('发送后先分析与规划，再按资源与依赖自动执行。');
}

function isApprovalChoice(value: string): value is ApprovalChoice {
  return value === 'default' || (APPROVAL_MODES as readonly string[]).includes(value);
}

export function ComposerSettingsDialog(props: ComposerSettingsDialogProps) {
  const { target, targetLabel, staysHere, owner } = props;
  const effective = props.approvalChoice === 'default' ? props.policyApprovalMode : props.approvalChoice;
  return (
    <Modal title={t('会话设置')} close={props.close} className="composer-settings-modal">
      <p className="composer-setting-hint">
        {settingHint(target, targetLabel)}
        {target.mode !== 'automatic' && !props.targetKnown ? t(' · 目标暂未出现在已配对目录中，重试时会确认原投递') : null}
      </p>
      {target.mode !== 'automatic' ? (
        <div className="directed-node-setting">
          <span>{t('执行位置')}</span>
          <strong>{targetLabel}</strong>
          <Button onClick={() => props.setTargetMode(target.mode === 'locked' ? 'preferred' : 'locked')}>
            {t(target.mode === 'locked' ? '改为首选' : '改为锁定')}
          </Button>
          <Button onClick={() => props.setTargetMode(null)}>{t('清除目标，自动选择 Node')}</Button>
        </div>
      ) : (
        <Field label={t('执行位置')}>
          <select
            value={owner ? 'automatic' : 'local'}
            onChange={(event) => props.setExecutionLocation(event.target.value === 'local' ? 'local' : 'automatic')}
          >
            <option value="local">{t('@@ 锁定本机执行')}</option>
            {owner ? <option value="automatic">{t('自动分配到可用节点')}</option> : null}
          </select>
        </Field>
      )}
      {staysHere ? (
        <Field label={t('本机执行审批')}>
          <select
            value={props.approvalChoice}
            onChange={(event) => {
              if (isApprovalChoice(event.target.value)) props.setApprovalChoice(event.target.value);
            }}
          >
            <option value="default">{t('跟随本机设置（{{mode}}）', { mode: ownValue(approvalModeLabels, props.policyApprovalMode) ?? props.policyApprovalMode })}</option>
            {APPROVAL_MODES.map((mode) => (
              <option key={mode} value={mode}>
                {approvalModeLabels[mode]}
              </option>
            ))}
          </select>
        </Field>
      ) : (
        <p className="muted">{t('远端执行使用目标 Node 配置的模型、目录和审批设置。')}</p>
      )}
      {staysHere && effective === 'full' ? (
        <p className="notice" role="note">
          {t('允许文件、命令、联网及项目外目录操作自动执行。请只用于你信任的环境。')}
        </p>
      ) : null}
      <Field label={t('完成要求（可选）')}>
        <textarea
          rows={2}
          maxLength={CRITERIA_LIMIT}
          placeholder={t('例如：通过测试，并说明修改结果')}
          value={props.criteria}
          onChange={(event) => props.setCriteria(event.target.value)}
        />
      </Field>
      <div className="modal-actions">
        <Button variant="primary" onClick={props.close}>
          {t('完成')}
        </Button>
      </div>
    </Modal>
  );
}
