// The selected step of a workflow round: its result, its error, its telemetry and, behind a
// disclosure, its requirement, handoffs, dependencies, attempts and execution record.
import { Pencil } from 'lucide-react';
import { forwardRef } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Workflow } from '../../records/workflow';
import { workflowErrorText } from '../../shell/api';
import { t } from '../../shell/messages';
import { labelSeparator } from '../../shell/punctuation';
import { CopyButton } from '../../shell/widgets';
import { MarkdownMessage } from '../markdown/LazyMarkdownMessage';
import { useWorkspaceMounts } from '../mounts/mounts';
import { roleStepStatusText, taskSummaryText } from '../records/status-texts';
import { attemptResultText } from '../records/workflow-rules';
import { searchTargetId } from '../search/highlights';
import { MessageTrace } from '../traces/MessageTrace';
import { TaskTelemetry } from '../messages/TaskTelemetry';
import type { SelectedStep } from './workflow-view';

export interface WorkflowStepDetailProps {
  value: Workflow;
  data: Pick<Bootstrap, 'tasks' | 'network'>;
  selected: SelectedStep;
  roundID: string;
  finished: boolean;
  nodeName: (id: string) => string;
  searchQuery: string;
  onEdit: () => void;
  onSelectAttempt: (attempt: number) => void;
}

const liveTaskStates = ['running', 'waiting_approval', 'waiting_input', 'stopping'];

export const WorkflowStepDetail = forwardRef<HTMLElement, WorkflowStepDetailProps>(function WorkflowStepDetail(
  { value, data, selected, roundID, finished, nodeName, searchQuery, onEdit, onSelectAttempt },
  ref,
) {
  const { step, attempt, planner } = selected;
  const { TaskFileLinks } = useWorkspaceMounts();
  const result = attempt ? attemptResultText(step, attempt) : step.checkpoint;
  const local = attempt?.kind === 'local' ? data.tasks.find((task) => task.id === attempt.executionID) : undefined;
  const remote = attempt?.kind === 'remote' ? (data.network.remoteTasks ?? []).find((task) => task.id === attempt.executionID) : undefined;
  const stopped = attempt?.phase === 'stopped';
  const handoffs = (value.handoffs ?? []).filter((handoff) => handoff.stepID === step.id);
  const before = step.dependsOn.map((id) => value.steps.find((each) => each.id === id)?.title || id);
  const canEdit = step.attempts.length === 0 && !finished && !planner;
  const replies = (local?.messages ?? []).filter((message) => message.role === 'assistant');
  return (
    <section ref={ref} tabIndex={-1} className="workflow-step-detail" aria-label={planner ? t('规划详情') : t('步骤详情')} data-step-id={step.id}>
      <div className="workflow-detail-heading">
        <div>
          <span className="workflow-detail-label">{planner ? t('规划过程') : t('步骤详情')}</span>
          <h3>{step.title}</h3>
        </div>
        {canEdit ? (
          <button type="button" className="workflow-edit-step" onClick={onEdit}>
            <Pencil size={12} aria-hidden="true" />
            {t('修改此步骤')}
          </button>
        ) : null}
      </div>
      <p className="workflow-detail-meta">
        {roleStepStatusText(planner ? 'planner' : 'executor', step, attempt)}
        {' · '}
        {attempt?.nodeID ? nodeName(attempt.nodeID) : t('待分配')}
        {attempt ? (
          <>
            {' · '}
            {planner ? t('第 {{count}} 次规划', { count: attempt.number }) : t('第 {{count}} 次执行', { count: attempt.number })}
          </>
        ) : null}
      </p>
      {result.trim() !== '' ? (
        <article
          className="chat-message assistant workflow-step-result"
          aria-label={planner ? t('规划结果') : t('本步骤的结果')}
          data-search-target={searchTargetId({ kind: 'step', roundID, stepID: step.id, attempt: attempt?.number ?? 0 })}
        >
          <MarkdownMessage text={result} searchQuery={searchQuery} />
          <div className="message-actions">
            <CopyButton text={result} label={planner ? t('复制规划结果') : t('复制执行结果')} iconOnly />
          </div>
        </article>
      ) : null}
      {attempt?.error && !stopped ? <p className="workflow-error">{workflowErrorText(attempt.error)}</p> : null}
      {local ? <TaskTelemetry task={local} /> : null}
      <details className="workflow-execution-detail">
        <summary>{planner ? t('查看规划要求与记录') : t('查看步骤要求与执行记录')}</summary>
        {stopped && attempt?.error ? (
          <p>
            {planner ? t('规划记录') : t('执行记录')}
            {labelSeparator()}
            {workflowErrorText(attempt.error)}
          </p>
        ) : null}
        {step.instructions ? <p className="workflow-step-instructions">{step.instructions}</p> : null}
        {handoffs.map((handoff) => (
          <p key={handoff.id}>
            {planner ? t('规划转交') : t('执行转交')}
            {labelSeparator()}
            {`${nodeName(handoff.fromNodeID)} #${handoff.fromAttempt} → ${nodeName(handoff.toNodeID)} #${handoff.toAttempt} · ${handoff.reason}`}
          </p>
        ))}
        {before.length > 0 ? (
          <p>
            {t('前置步骤')}
            {labelSeparator()}
            {before.join(' · ')}
          </p>
        ) : null}
        {step.attempts.length > 1 ? (
          <label className="workflow-attempt-select">
            <span>{planner ? t('规划记录') : t('执行记录')}</span>
            <select value={attempt?.number ?? 0} onChange={(event) => onSelectAttempt(Number(event.target.value))}>
              {step.attempts.map((each) => (
                <option key={each.number} value={each.number}>
                  {`#${each.number} · ${each.nodeID ? nodeName(each.nodeID) : t('待分配')}`}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {replies.map((message) => (
          <div key={message.id} className="workflow-trace">
            <MessageTrace message={message} showText={false} active={Boolean(local && liveTaskStates.includes(local.state))} />
            {message.text ? (
              <details>
                <summary>{t('模型回复原文')}</summary>
                <pre>{message.text}</pre>
              </details>
            ) : null}
          </div>
        ))}
        {remote ? <pre>{taskSummaryText(remote.executionSummary, remote.executionState)}</pre> : null}
        {attempt ? (
          <p className="workflow-execution-id">
            {planner ? t('规划标识') : t('执行标识')}
            {labelSeparator()}
            {attempt.executionID}
          </p>
        ) : null}
      </details>
      {attempt && TaskFileLinks ? (
        <TaskFileLinks
          scope={attempt.kind === 'remote' ? 'remote' : 'local'}
          taskID={attempt.executionID}
          nodeName={nodeName}
          inputsOnly={attempt.outputFiles.length > 0}
          revision={attempt.phase}
        />
      ) : null}
    </section>
  );
});
