// The overview of a workflow round: its results, error, recovery diagnostics or the steps of an
// earlier round that need a look, and the controls that pause, resume, stop or re-plan.
import { ChevronRight } from 'lucide-react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow, WorkflowStep } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { workflowErrorText } from '../../shell/api';
import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { CopyButton } from '../../shell/widgets';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import { useWorkspaceMounts } from '../mounts/mounts';
import { stepStatusText } from '../records/status-texts';
import { canRetryPlanning, lastAttempt, workflowFinalResponses } from '../records/workflow-rules';
import { searchTargetId } from '../search/highlights';
import { CaptureActions } from '../messages/CaptureActions';
import type { CaptureKind, KnowledgeCaptureSource } from '../messages/capture-source';
import { MessageReuseActions, type MessageReuseActionsProps } from '../messages/MessageReuseActions';
import { currentSteps } from './step-executions';
import type { RecoveryView } from './WorkflowRecovery';
import { lazyView } from '../../shell/lazy-view';

// Shown only for a workflow that stopped; loads with the first such one, or the idle prefetch.
const WorkflowRecovery = lazyView(() => import('./WorkflowRecovery').then((module) => module.WorkflowRecovery), 'none');

export interface WorkflowOverviewProps {
  value: Workflow;
  /** Only what the overview reads: a reply streaming into a step changes none of it. */
  data: Pick<Bootstrap, 'user' | 'network' | 'projects'>;
  busy: boolean;
  historical: boolean;
  expanded: boolean;
  roundID: string;
  nodeName: (id: string) => string;
  searchQuery: string;
  reuse?: Omit<MessageReuseActionsProps, 'text'>;
  stopControl?: { confirming: boolean; stop: () => void };
  control: (action: 'pause' | 'resume' | 'stop' | 'retry_planning') => void;
  showStep: (step: WorkflowStep) => void;
  editStep: (step: WorkflowStep) => void;
  retryStep: (step: WorkflowStep) => void;
  navigate?: (view: RecoveryView, nodeID?: string) => void;
  onCaptureKnowledge?: (kind: CaptureKind, source: KnowledgeCaptureSource) => void;
}

function projectName(data: Pick<Bootstrap, 'projects'>, projectID: string | null): string | null {
  const project = projectID ? data.projects.find((entry) => entry.id === projectID) : undefined;
  return typeof project?.name === 'string' ? project.name : null;
}

export const WorkflowOverview = memoLocalised(function WorkflowOverview(props: WorkflowOverviewProps) {
  const { value, data, busy, historical, expanded, roundID, nodeName, searchQuery, reuse, stopControl, control } = props;
  const completed = value.state === 'completed';
  const finished = isWorkflowFinished(value);
  const responses = workflowFinalResponses(value);
  const several = responses.length > 1;
  const stopping = value.state === 'stopping';
  const confirming = !historical && stopControl?.confirming === true;
  const { TaskFileLinks } = useWorkspaceMounts();
  const deliveries = currentSteps(value).flatMap((step) => {
    const attempt = lastAttempt(step);
    return attempt && attempt.outputFiles.length > 0 ? [{ step, attempt }] : [];
  });
  const lookAt = historical
    ? currentSteps(value).filter((step) => (finished ? step.state === 'failed' || step.state === 'blocked' : step.state === 'running'))
    : [];
  return (
    <section className={`workflow-overview is-${value.state}`} aria-label={completed ? t('最终结果') : t('任务进展')}>
      {completed || responses.length > 0 ? (
        <div className="workflow-results">
          {!completed ? <p className="workflow-partial-label">{t('已完成的部分')}</p> : null}
          {responses.map(({ step, attempt, summary }) => (
            <article
              key={step.id}
              className="workflow-result"
              data-search-target={searchTargetId({ kind: 'response', roundID, stepID: step.id, attempt: attempt.number })}
            >
              {several ? <h4>{step.title}</h4> : null}
              <MarkdownMessage text={summary} searchQuery={searchQuery} />
              <div className="message-actions">
                {reuse ? <MessageReuseActions {...reuse} text={summary} allowReuse={false} /> : <CopyButton text={summary} label={t('复制执行结果')} iconOnly />}
                {props.onCaptureKnowledge && (completed || attempt.phase === 'completed') ? (
                  <CaptureActions
                    capture={(kind) =>
                      props.onCaptureKnowledge?.(kind, {
                        conversationTitle: value.title,
                        conversationID: value.id,
                        projectID: value.projectID,
                        projectName: projectName(data, value.projectID) ?? '',
                        ...(several ? { originLabel: step.title } : {}),
                        excerpt: summary,
                      })
                    }
                  />
                ) : null}
              </div>
            </article>
          ))}
          {completed && responses.length === 0 ? <p className="workflow-partial-label">{t('步骤已完成，可打开执行详情查看记录。')}</p> : null}
        </div>
      ) : null}
      {deliveries.length > 0 && TaskFileLinks ? (
        <div className="workflow-deliveries" aria-label={t('交付成果')}>
          {deliveries.map(({ step, attempt }) => (
            <div key={step.id}>
              {deliveries.length > 1 ? <h4>{step.title}</h4> : null}
              <TaskFileLinks
                scope={attempt.kind === 'remote' ? 'remote' : 'local'}
                taskID={attempt.executionID}
                nodeName={nodeName}
                resultsOnly
                manifest={attempt.outputFiles}
                lazy={historical}
                revision={attempt.outputFiles.map((file) => file.id).join(',')}
              />
            </div>
          ))}
        </div>
      ) : null}
      {value.error ? (
        <p className="workflow-error" role="alert">
          {workflowErrorText(value.error)}
        </p>
      ) : null}
      {!completed && !historical ? (
        <WorkflowRecovery value={value} data={data} busy={busy} nodeName={nodeName} showStep={props.showStep} editStep={props.editStep} retry={props.retryStep} navigate={props.navigate} />
      ) : null}
      {!completed && historical && lookAt.length > 0 ? (
        <div className="workflow-look-at">
          {lookAt.map((step) => (
            <button key={step.id} type="button" className="workflow-look-at-step" onClick={() => props.showStep(step)}>
              <span>{stepStatusText(step, lastAttempt(step))}</span>
              <span>{step.title}</span>
              <ChevronRight size={13} aria-hidden="true" />
            </button>
          ))}
        </div>
      ) : null}
      {!finished && expanded ? (
        <div className="workflow-controls">
          <button type="button" disabled={busy || stopping} onClick={() => control(value.state === 'paused' ? 'resume' : 'pause')}>
            {value.state === 'paused' ? t('继续派发') : t('暂停派发')}
          </button>
          <button
            type="button"
            disabled={busy || stopping || confirming}
            onClick={() => (!historical && stopControl ? stopControl.stop() : control('stop'))}
          >
            {confirming ? t('正在确认停止') : t('停止整个任务')}
          </button>
          <p className="workflow-controls-note">{t('已进入 Node 队列的执行会继续；暂停后不再派发新步骤。')}</p>
        </div>
      ) : null}
      {!historical && canRetryPlanning(value) ? (
        <div className="workflow-controls">
          <button type="button" disabled={busy} onClick={() => control('retry_planning')}>
            {t('重新规划')}
          </button>
          <p className="workflow-controls-note">{t('保留原规划记录，重新分析这条需求。')}</p>
        </div>
      ) : null}
    </section>
  );
});
