// The journey of a conversation's work: the stages that ran on devices, the handoffs between
// devices and the file transfers, with the devices involved. Pure: the activity line, the trail
// and the workflow view draw what it gives.
import type { Workflow, WorkflowStep } from '../../records/workflow';
import type { ConversationItem } from '../records/conversation-items';
import { lastAttempt } from '../records/workflow-rules';
import { journeyIdentityIndex } from './identity';
import {
  type FileTransfer,
  type FileRoute,
  groupTransfers,
  type JourneyConnection,
  journeyConnections,
  type StageState,
  type TransferGroup,
} from './transfers';

export interface JourneyStage {
  key: string;
  kind: 'execution' | 'handoff' | 'transfer';
  state: StageState;
  nodeID: string | null;
  fromNodeID: string | null;
  toNodeID: string | null;
  title: string;
  stepID?: string;
  attempt: number | null;
  groupKey?: string;
  dependsOn: string[];
  historical: boolean;
}

export interface JourneyDeviceRecord {
  id: string;
  local: boolean;
  executing: boolean;
}

export interface Journey {
  key: string;
  identityIndex: number;
  devices: JourneyDeviceRecord[];
  groups: TransferGroup[];
  connections: JourneyConnection[];
  stages: JourneyStage[];
  completed: boolean;
  canSettle: boolean;
  fresh: boolean;
  historical: boolean;
  handoffCount?: number;
}

export interface JourneyInput {
  conversationKey: string;
  localNodeID: string | null;
  workflow?: Workflow;
  conversation?: ConversationItem;
  transfers: readonly FileTransfer[];
  requestedRoutes?: readonly FileRoute[];
  fresh?: boolean;
  historical?: boolean;
}

const completeStates = new Set(['completed', 'review', 'accepted']);
const stoppedStates = new Set(['stopped', 'cancelled', 'declined', 'rejected', 'expired']);
const unknownStates = new Set(['unknown', 'interrupted', '']);

/** The stage state of a record's state. */
export function stageStateOf(state: string | null | undefined): StageState {
  const value = state ?? '';
  if (value === 'running') return 'active';
  if (completeStates.has(value)) return 'complete';
  if (value === 'failed') return 'failed';
  if (stoppedStates.has(value)) return 'stopped';
  if (unknownStates.has(value)) return 'unknown';
  return 'waiting';
}

const sameRoute = (a: FileRoute, b: FileRoute) => a.scope === b.scope && a.taskID === b.taskID;

interface Core {
  identity: unknown[];
  stages: JourneyStage[];
  routes: FileRoute[];
  completed: boolean;
  settles: boolean;
  handoffCount?: number;
}

function attemptKey(attempt: { kind: string; executionID: string; number: number }): string {
  return JSON.stringify(['execution', attempt.kind, attempt.executionID, attempt.number]);
}

function currentSteps(workflow: Workflow): WorkflowStep[] {
  return workflow.planVersion > 0 ? [workflow.planner, ...workflow.steps] : [workflow.planner];
}

function workflowCore(workflow: Workflow, historical: boolean, requested: readonly FileRoute[]): Core {
  const steps = currentSteps(workflow);
  const routes: FileRoute[] = [];
  for (const step of steps) {
    const last = lastAttempt(step);
    if (last) routes.push({ scope: last.kind, taskID: last.executionID });
  }
  if (!historical) {
    const all = [...(workflow.rounds ?? []).flatMap((round) => [round.planner, ...round.steps]), workflow.planner, ...workflow.steps];
    const attempts = all.flatMap((step) => step.attempts.map((attempt) => ({ scope: attempt.kind, taskID: attempt.executionID })));
    for (const route of requested) if (attempts.some((each) => sameRoute(each, route))) routes.push(route);
  }
  const identity = [
    workflow.roundRequestID || workflow.requestID,
    steps
      .flatMap((step) => {
        const last = lastAttempt(step);
        return last ? [[last.executionID, last.number] as [string, number]] : [];
      })
      .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] - b[1])),
  ];
  let settles = true;
  const byID = new Map(steps.map((step) => [step.id, step]));
  const stages: JourneyStage[] = steps.map((step) => {
    const last = lastAttempt(step);
    if (!(step.state === 'completed' && last?.phase === 'completed')) settles = false;
    const dependsOn = step.dependsOn.flatMap((id) => {
      const before = byID.get(id);
      const beforeLast = before ? lastAttempt(before) : undefined;
      return beforeLast ? [attemptKey(beforeLast)] : [];
    });
    return {
      key: last ? attemptKey(last) : JSON.stringify(['step', step.id]),
      kind: 'execution',
      state: stageStateOf(last ? last.phase : step.state),
      nodeID: last?.nodeID || null,
      fromNodeID: workflow.originNodeID || null,
      toNodeID: last?.nodeID || null,
      title: step.title,
      stepID: step.id,
      attempt: last?.number ?? null,
      dependsOn,
      historical,
    };
  });
  const handoffs = workflow.handoffs ?? [];
  let allValidComplete = handoffs.length > 0;
  for (const handoff of handoffs) {
    const step = steps.find((candidate) => candidate.id === handoff.stepID);
    const source = step?.attempts.find((attempt) => attempt.number === handoff.fromAttempt);
    const target = step?.attempts.find((attempt) => attempt.number === handoff.toAttempt);
    const valid = Boolean(
      source && target && source.nodeID === handoff.fromNodeID && target.nodeID === handoff.toNodeID &&
        source.executionID !== target.executionID && handoff.fromNodeID && handoff.toNodeID && handoff.fromNodeID !== handoff.toNodeID,
    );
    const complete = valid && handoff.phase === 'completed';
    const state: StageState = !valid ? 'unknown' : complete ? 'complete' : handoff.phase === 'blocked' ? 'failed' : 'waiting';
    const last = step ? lastAttempt(step) : undefined;
    const superseded = valid && step?.state === 'completed' && last !== undefined && last.phase === 'completed' && last.number > handoff.toAttempt;
    if (!complete && !superseded) settles = false;
    if (!complete) allValidComplete = false;
    stages.push({
      key: JSON.stringify(['handoff', handoff.id]),
      kind: 'handoff',
      state,
      nodeID: valid ? handoff.toNodeID : null,
      fromNodeID: valid ? handoff.fromNodeID : null,
      toNodeID: valid ? handoff.toNodeID : null,
      title: step?.title ?? '',
      stepID: handoff.stepID,
      attempt: handoff.toAttempt,
      dependsOn: [],
      historical: historical || complete || superseded,
    });
  }
  if (workflow.pendingConfirmation || workflow.error) settles = false;
  return {
    identity,
    stages,
    routes,
    completed: workflow.state === 'completed',
    settles,
    ...(allValidComplete ? { handoffCount: handoffs.length } : {}),
  };
}

const settledBrainExecutions = new Set(['assigned', 'running', 'waiting']);

function conversationCore(item: ConversationItem, localNodeID: string | null, historical: boolean): Core {
  const { localTask, remote, brainTask } = item;
  const routes: FileRoute[] = [];
  if (brainTask) routes.push({ scope: 'brain', taskID: brainTask.id });
  if (remote) routes.push({ scope: 'remote', taskID: remote.id });
  if (localTask) routes.push({ scope: 'local', taskID: localTask.id });
  const execution = brainTask?.executions?.find((candidate) => candidate.executionID === brainTask.executionID);
  const identity = [
    execution?.executionID ?? brainTask?.executionID ?? remote?.id ?? localTask?.id ?? null,
    execution?.attempt ?? brainTask?.executionAttempt ?? null,
    localTask?.sessionID ?? null,
    localTask?.runAfter ?? 0,
  ];
  const nodeID = localTask ? localNodeID : (remote?.targetNodeID || execution?.workerNodeID || null);
  const fromNodeID =
    brainTask?.submitterNodeID ||
    remote?.ownerNodeID ||
    localTask?.remoteOrigin?.ownerNodeID ||
    (localTask && !item.incoming ? localNodeID : null) ||
    item.sourceNodeID ||
    null;
  let raw: string;
  if (localTask) raw = localTask.state;
  else if (remote && remote.status !== 'pending' && remote.status !== 'accepted') raw = remote.status;
  else if (remote && remote.executionState && remote.executionState !== 'not_started') raw = remote.executionState;
  else if (execution) raw = execution.status;
  else if (brainTask) raw = brainTask.status;
  else raw = remote?.executionState ?? '';
  let state = stageStateOf(raw);
  if (state === 'active' && !localTask && !remote && !execution) state = 'unknown';
  const complete = stageStateOf(raw) === 'complete';
  let settles = complete;
  const approvals = (localTask?.approvals.length ?? 0) + (localTask?.questions.length ?? 0) + (remote?.remoteApprovals?.length ?? 0) + (remote?.remoteQuestions?.length ?? 0);
  if (approvals > 0 || remote?.controlPending) settles = false;
  if (remote?.deliveryPending || remote?.deliveryError || brainTask?.deliveryPending || brainTask?.deliveryError) settles = false;
  if (brainTask) {
    const others = (brainTask.executions ?? []).some((each) => each.executionID !== brainTask.executionID && settledBrainExecutions.has(each.status));
    if (others || !(brainTask.status === 'review' || brainTask.status === 'completed')) settles = false;
  }
  const stage: JourneyStage = {
    key: JSON.stringify(['execution', routes[0]?.scope ?? 'local', identity[0], identity[1]]),
    kind: 'execution',
    state,
    nodeID,
    fromNodeID,
    toNodeID: nodeID,
    title: item.title,
    attempt: typeof identity[1] === 'number' ? identity[1] : null,
    dependsOn: [],
    historical,
  };
  return { identity, stages: [stage], routes, completed: complete, settles };
}

export function buildActivityJourney(input: JourneyInput): Journey {
  const { conversationKey, localNodeID, transfers, fresh = true, historical = false } = input;
  const workflow = input.workflow ?? input.conversation?.workflow;
  let core: Core;
  if (workflow) core = workflowCore(workflow, historical, input.requestedRoutes ?? []);
  else if (input.conversation) core = conversationCore(input.conversation, localNodeID, historical);
  else core = { identity: [], stages: [], routes: [], completed: false, settles: false };

  if (!fresh && !historical) for (const stage of core.stages) stage.state = 'unknown';

  const relevant = new Map<string, FileTransfer>();
  for (const transfer of transfers) if (core.routes.some((route) => sameRoute(route, transfer.route))) relevant.set(transfer.key, transfer);
  const groups = groupTransfers([...relevant.values()], localNodeID, { fresh, historical });
  for (const group of groups) {
    core.stages.push({
      key: JSON.stringify(['transfer', group.key]),
      kind: 'transfer',
      state: group.state,
      nodeID: group.toNodeID,
      fromNodeID: group.fromNodeID,
      toNodeID: group.toNodeID,
      title: '',
      attempt: null,
      groupKey: group.key,
      dependsOn: [],
      historical,
    });
  }
  const journeyFresh = fresh && !historical && groups.every((group) => group.fresh);
  const devices: JourneyDeviceRecord[] = [];
  const addDevice = (id: string | null) => {
    if (id && !devices.some((device) => device.id === id)) devices.push({ id, local: id === localNodeID, executing: false });
  };
  addDevice(localNodeID);
  for (const stage of core.stages) {
    addDevice(stage.fromNodeID);
    addDevice(stage.toNodeID);
    addDevice(stage.nodeID);
  }
  if (fresh && !historical) {
    for (const stage of core.stages) {
      if (stage.kind !== 'execution' || stage.state !== 'active') continue;
      const device = devices.find((each) => each.id === stage.nodeID);
      if (device) device.executing = true;
    }
  }
  return {
    key: JSON.stringify([conversationKey, core.identity]),
    identityIndex: journeyIdentityIndex(conversationKey),
    devices,
    groups,
    connections: journeyConnections(groups),
    stages: core.stages,
    completed: core.completed,
    canSettle: core.completed && core.settles && journeyFresh && groups.every((group) => group.state === 'complete'),
    fresh: journeyFresh,
    historical,
    ...(core.handoffCount !== undefined ? { handoffCount: core.handoffCount } : {}),
  };
}
