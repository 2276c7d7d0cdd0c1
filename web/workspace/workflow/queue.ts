// The follow-up messages waiting in a workflow's queue, and how the queue recovers.
import type { EngineModel } from '../../records/bootstrap';
import type { QueuedWorkflowMessage, Workflow } from '../../records/workflow';
import { t } from '../../shell/messages';

export type QueueRecoveryKind = 'stopping' | 'retry' | null;

export function queueRecoveryKind(workflow: Pick<Workflow, 'state' | 'queueError'>): QueueRecoveryKind {
  if (workflow.state === 'stopping') return 'stopping';
  return workflow.queueError ? 'retry' : null;
}

/** The model line of a queued message: which model its round will run with on this device. */
export function queuedModelName(message: Pick<QueuedWorkflowMessage, 'model'>, models: readonly EngineModel[]): string {
  if (!('model' in message) || message.model === undefined) return t('沿用前一轮模型');
  if (message.model === null) return t('默认模型');
  return models.find((model) => model.id === message.model)?.name ?? message.model;
}
