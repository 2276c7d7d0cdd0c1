// Why the current round's steps are not moving, in plain words, with what will happen next and the
// actions that can help.
import type { Bootstrap } from '../../records/bootstrap';
import type { PlacementReason, StepDiagnostics, Workflow, WorkflowStep } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { workflowErrorText } from '../../shell/api';
import { t, translateServiceText } from '../../shell/messages';
import { labelSeparator } from '../../shell/punctuation';
import { queueReasonText } from '../records/status-texts';
import { canRetryStep, lastAttempt } from '../records/workflow-rules';
import { diagnosticNeedsAttention, diagnosticPhaseText, placementReasonText, recoveryHint } from './recovery-texts';
import { currentSteps } from './step-executions';
import { useWorkflowDiagnostics } from './use-workflow-diagnostics';

export type RecoveryView = 'diagnostics' | 'models' | 'queue';

export interface WorkflowRecoveryProps {
  value: Workflow;
  data: Pick<Bootstrap, 'user' | 'network'>;
  busy: boolean;
  nodeName: (id: string) => string;
  showStep: (step: WorkflowStep) => void;
  editStep: (step: WorkflowStep) => void;
  retry: (step: WorkflowStep) => void;
  navigate?: (view: RecoveryView, nodeID?: string) => void;
}

const modelReasons = new Set(['project_unavailable', 'model_unavailable', 'engine_unavailable']);
const codeOf = (reason: PlacementReason) => ('code' in reason ? reason.code : '');

function RecoveryItem({ diagnostic, step, props, several, unavailable }: { diagnostic: StepDiagnostics; step: WorkflowStep; props: WorkflowRecoveryProps; several: boolean; unavailable: boolean }) {
  const { value, data, busy, nodeName, navigate } = props;
  const planning = value.planVersion === 0;
  const localID = data.network.local?.id;
  const refused = diagnostic.nodes.filter((node) => node.reasons.length > 0);
  const noDevice = diagnostic.phase === 'placement' && diagnostic.nodes.every((node) => node.reasons.length > 0);
  let main = '';
  if (diagnostic.phase === 'failed') {
    const error = lastAttempt(step)?.error;
    if (error && error !== value.error) main = workflowErrorText(error);
  } else main = noDevice ? t('当前没有满足要求的设备') : diagnosticPhaseText(diagnostic.phase, planning);
  const waitingFor = diagnostic.dependencies.map((id) => value.steps.find((each) => each.id === id)?.title || id);
  const queue = diagnostic.queue;
  const queueLine = (diagnostic.phase === 'held' || diagnostic.phase === 'rejected') && queue ? queueReasonText(queue.code) || translateServiceText(queue.reason) : '';
  const single = refused.length === 1 ? refused[0] : undefined;
  const hint = recoveryHint(diagnostic);
  const evidence = refused.length > 1 || (single !== undefined && single.reasons.length > 1);
  const deviceOf = diagnostic.nodeID || single?.nodeID;
  const localReasons = diagnostic.nodes.find((node) => node.nodeID === localID)?.reasons.map(codeOf) ?? [];
  const owner = data.user.owner;
  const finished = isWorkflowFinished(value) || value.state === 'stopping';
  const canEdit = step.attempts.length === 0 && !finished && step.id !== 'planner';
  const diagnosticsFor = (nodeID: string) => navigate?.('diagnostics', nodeID === localID ? undefined : nodeID);
  return (
    <div className={`workflow-recovery-item is-${diagnostic.phase}`} data-step-id={step.id}>
      {several ? (
        <button type="button" className="workflow-recovery-title" onClick={() => props.showStep(step)}>
          {step.title}
        </button>
      ) : null}
      {main ? <p className="workflow-recovery-main">{main}</p> : null}
      {waitingFor.length > 0 ? <p>{t('等待：{{steps}}', { steps: waitingFor.join('、') })}</p> : null}
      {queueLine ? <p>{queueLine}</p> : null}
      {single ? (
        <p>
          {nodeName(single.nodeID)}
          {labelSeparator()}
          {placementReasonText(single.reasons[0]!)}
        </p>
      ) : null}
      {hint ? <p className="workflow-recovery-hint">{hint}</p> : null}
      {evidence ? (
        <details className="workflow-recovery-evidence">
          <summary>{t('查看设备条件')}</summary>
          {refused.map((node) => (
            <div key={node.nodeID} className="workflow-recovery-device">
              <strong>{nodeName(node.nodeID)}</strong>
              <ul>
                {node.reasons.map((reason, index) => (
                  <li key={index}>{placementReasonText(reason)}</li>
                ))}
              </ul>
              {navigate ? (
                <button className="button compact" type="button" onClick={() => diagnosticsFor(node.nodeID)}>
                  {t('查看连接诊断')}
                </button>
              ) : null}
            </div>
          ))}
        </details>
      ) : null}
      <div className="workflow-recovery-actions">
        {navigate && deviceOf ? (
          <button className="button compact" type="button" onClick={() => diagnosticsFor(deviceOf)}>
            {t('查看连接诊断')}
          </button>
        ) : null}
        {navigate && owner && localReasons.some((code) => modelReasons.has(code)) ? (
          <button className="button compact" type="button" onClick={() => navigate('models')}>
            {t('打开模型设置')}
          </button>
        ) : null}
        {navigate && owner && (queue?.local || localReasons.includes('queue_unavailable')) ? (
          <button className="button compact" type="button" onClick={() => navigate('queue')}>
            {t('查看本机队列')}
          </button>
        ) : null}
        {canEdit ? (
          <button className="button compact" type="button" disabled={busy || unavailable} onClick={() => props.editStep(step)}>
            {t('修改此步骤')}
          </button>
        ) : null}
        {canRetryStep(value, step) ? (
          <button className="button compact" type="button" disabled={busy || unavailable} onClick={() => props.retry(step)}>
            {t('重试此步骤')}
          </button>
        ) : null}
        <button className="button compact" type="button" onClick={() => props.showStep(step)}>
          {t('查看步骤')}
        </button>
      </div>
    </div>
  );
}

export function WorkflowRecovery(props: WorkflowRecoveryProps) {
  const { value } = props;
  const { diagnostics, unavailable, refresh } = useWorkflowDiagnostics(value);
  const steps = currentSteps(value);
  const shown = (diagnostics?.steps ?? []).flatMap((diagnostic) => {
    const step = steps.find((each) => each.id === diagnostic.stepID);
    return step && diagnosticNeedsAttention(diagnostic) ? [{ diagnostic, step }] : [];
  });
  if (shown.length === 0 && !unavailable) return null;
  return (
    <section className="workflow-recovery" aria-label={t('任务进展')}>
      {unavailable ? (
        <div className="workflow-recovery-stale">
          <p role="status">{t('最新状态暂时无法确认；下方如有记录，仅供参考。')}</p>
          <button className="button compact" type="button" onClick={refresh}>
            {t('刷新状态')}
          </button>
        </div>
      ) : null}
      {shown.map(({ diagnostic, step }) => (
        <RecoveryItem key={diagnostic.stepID} diagnostic={diagnostic} step={step} props={props} several={shown.length > 1} unavailable={unavailable} />
      ))}
    </section>
  );
}
