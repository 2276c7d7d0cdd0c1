// Whether the composer may choose a model at all, which model a send would run with, and whether a
// send has to stop for want of one. Read by the send, the send button's title, the continuing
// pickers and the note under the composer.
import type { EngineStatus } from '../../records/bootstrap';
import type { ConversationDraft } from '../drafts/draft-model';
import { type ConversationSubject, STOP_FIRST_STATES, type Viewer, isAssignee, ownsWorkflow } from '../requests/conversation-access';
import { type ModelIssue, modelIssue } from './model-issue';
import { draftTarget, workStaysHere } from './routing';

export interface ModelGuideContext {
  engine: Pick<EngineStatus, 'ready' | 'error' | 'models'>;
  user: Viewer;
  localNodeID: string | undefined;
  /** The execution policy's model, which a workflow without a model of its own runs with. */
  policyModel: string | null | undefined;
  /** The selected conversation; none for the new one. */
  subject: ConversationSubject | undefined;
  /** The model chosen for a new conversation. */
  chosenModel: string;
}

export type ModelNote =
  | { kind: 'fallback' }
  | { kind: 'unavailable'; model: string }
  | { kind: 'running' }
  | { kind: 'remote' }
  | { kind: 'this-message' };

export interface ModelGuide {
  /** The model and reasoning pickers apply: new work that stays here, or a conversation whose model the user may choose. */
  pickersShown: boolean;
  /** The pickers of a selected conversation. */
  continuing: boolean;
  /** Picking is held back while the user's own local task still runs. */
  waitingForTask: boolean;
  modelInUse: string;
  issue: ModelIssue | null;
  required: boolean;
  canSchedule: boolean;
  note: ModelNote | null;
}

export function modelGuide(context: ModelGuideContext, draft: ConversationDraft, canWrite: boolean): ModelGuide {
  const { engine, user, subject } = context;
  const signed = draft.requestSignature !== undefined;
  const known = (id: string) => engine.models.some((model) => model.id === id);
  const target = draftTarget(draft.routing);

  const workflow = subject?.workflow;
  const mayChoose = ownsWorkflow(workflow, user, context.localNodeID);
  const ownTask = subject?.localTask && isAssignee(subject.localTask, user) ? subject.localTask : undefined;
  const taskSettled = ownTask !== undefined && !STOP_FIRST_STATES.has(ownTask.state);
  const continuing = subject !== undefined && (mayChoose || ownTask !== undefined);
  const pickersShown = subject ? continuing : workStaysHere(target, context.localNodeID);

  const modelInUse = ownTask ? (draft.model ?? ownTask.model ?? '') : (draft.model ?? context.policyModel ?? '');
  const issue = pickersShown ? modelIssue({ ready: engine.ready, error: engine.error }, engine.models, subject ? modelInUse : context.chosenModel) : null;

  const unavailable = continuing && !known(modelInUse);
  const fallback = user.owner && workflow !== undefined && workflow.creatorID === user.id && workflow.target.mode !== 'locked' && (draft.model ?? null) === null;
  const continuationBlocked = unavailable && !fallback && (mayChoose || taskSettled) && !signed;
  const legacyNeedsModel = !subject && draft.routing.kind === 'local' && !signed && !known(context.chosenModel);
  const required = !signed && ((!subject && pickersShown && issue !== null) || continuationBlocked || legacyNeedsModel);
  const canSchedule = required && !subject && user.owner && target.mode !== 'locked' && !legacyNeedsModel;

  let note: ModelNote | null = null;
  if (unavailable && fallback) note = { kind: 'fallback' };
  else if (unavailable) note = { kind: 'unavailable', model: modelInUse };
  else if (ownTask && !taskSettled) note = { kind: 'running' };
  else if (workflow && !mayChoose && canWrite) note = { kind: 'remote' };
  else if (workflow && mayChoose) note = { kind: 'this-message' };

  return { pickersShown, continuing, waitingForTask: ownTask !== undefined && !taskSettled, modelInUse, issue, required, canSchedule, note };
}
