// A follow-up keeps the conversation's execution choices: the shown draft of a conversation with a
// local task or a workflow takes that execution's model and reasoning level where the user chose
// none, so the next request does not reset them to the defaults.
import type { Task } from '../../records/task';
import type { Workflow } from '../../records/workflow';
import type { ConversationDraft } from './draft-model';

export interface ConversationExecution {
  localTask?: Pick<Task, 'model' | 'reasoningEffort'>;
  workflow?: Pick<Workflow, 'model' | 'reasoningEffort'>;
}

function executionChoices(subject: ConversationExecution, policyLevel: string | null): { model: string | null; level: string | null } | null {
  if (subject.localTask) return { model: subject.localTask.model ?? null, level: subject.localTask.reasoningEffort ?? null };
  const workflow = subject.workflow;
  if (!workflow) return null;
  const model = workflow.model ?? null;
  // A workflow without its own level runs with the policy's, unless it names a model of its own.
  const level = workflow.reasoningEffort ?? (model !== null ? null : policyLevel);
  return { model, level };
}

export function completeDraftFromConversation(
  draft: ConversationDraft,
  subject: ConversationExecution | undefined,
  policyLevel: string | null,
): ConversationDraft {
  const choices = subject ? executionChoices(subject, policyLevel) : null;
  if (!choices) return draft;
  const hasModel = draft.model !== undefined;
  const hasLevel = draft.reasoningEffort !== undefined;
  if (hasModel && hasLevel) return draft;
  const model = hasModel ? draft.model! : choices.model;
  const completed: ConversationDraft = { ...draft, model };
  if (!hasLevel) completed.reasoningEffort = model === choices.model ? choices.level : null;
  return completed;
}
