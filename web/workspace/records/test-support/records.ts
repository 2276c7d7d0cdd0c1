// Small records for the conversation rule tests: each builder fills what the rules never read.

import type { Bootstrap } from '../../../shell/root/records';
import { makeBootstrap, makeTask } from '../../../shell/live/test-support/fixtures';
import type { ConversationItem } from '../conversation-items';
import type { BrainTask, NodeQueueEntry, RemoteTask } from '../network';
import type { Task } from '../task';
import type { StepAttempt, Workflow, WorkflowStep } from '../workflow';

export { makeBootstrap, makeTask };

export const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
export const nodeID = (letter: string) => letter.repeat(32);
export const localNode = nodeID('L');

export function attempt(overrides: Partial<StepAttempt> = {}): StepAttempt {
  return {
    number: 1,
    kind: 'local',
    executionID: uuid(900),
    nodeID: localNode,
    phase: 'completed',
    handled: true,
    summary: '',
    error: null,
    inputFiles: [],
    outputFiles: [],
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function step(id: string, overrides: Partial<WorkflowStep> = {}): WorkflowStep {
  return {
    id,
    title: id,
    instructions: '',
    state: 'completed',
    dependsOn: [],
    nodeID: null,
    checkpoint: `${id} checkpoint`,
    attempts: [],
    retries: [],
    ...overrides,
  };
}

/** A step with attempts numbered from 1. */
export function stepWith(id: string, attempts: Partial<StepAttempt>[], overrides: Partial<WorkflowStep> = {}): WorkflowStep {
  return step(id, { attempts: attempts.map((each, index) => attempt({ number: index + 1, ...each })), ...overrides });
}

export function workflow(overrides: Partial<Workflow> = {}): Workflow {
  return {
    id: uuid(1),
    title: 'Workflow',
    description: 'Do it',
    state: 'running',
    version: 3,
    planVersion: 1,
    planner: stepWith('planner', [{}]),
    steps: [],
    requestID: uuid(100),
    messages: [],
    queuePaused: false,
    queueError: null,
    pendingConfirmation: null,
    target: { mode: 'automatic' },
    handoffs: [],
    events: [],
    inputFiles: [],
    creatorID: 'u1',
    projectID: null,
    model: null,
    error: null,
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function remoteTask(overrides: Partial<RemoteTask> = {}): RemoteTask {
  return {
    id: uuid(500),
    title: 'Remote',
    description: '',
    direction: 'outgoing',
    status: 'pending',
    executionState: 'not_started',
    executionSequence: 0,
    ownerNodeID: localNode,
    targetNodeID: nodeID('P'),
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function brainTask(overrides: Partial<BrainTask> = {}): BrainTask {
  return {
    id: uuid(700),
    title: 'Brain task',
    description: '',
    status: 'queued',
    brainID: 'brain',
    submitterNodeID: localNode,
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function item(overrides: Partial<ConversationItem> = {}): ConversationItem {
  return {
    key: `local:${uuid(1)}`,
    title: 'Item',
    description: '',
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    sourceNodeID: localNode,
    incoming: false,
    attempts: [],
    ...overrides,
  };
}

export const localItem = (task: Partial<Task>) => item({ localTask: makeTask(task) });

export function queueEntry(overrides: Partial<NodeQueueEntry> = {}): NodeQueueEntry {
  return {
    id: 'entry',
    version: 1,
    state: 'waiting',
    position: null,
    source: { kind: 'local', taskID: uuid(1) },
    updatedAt: '2025-01-02T00:00:00.000Z',
    ...overrides,
  };
}

export function network(overrides: Partial<Bootstrap['network']> = {}): Bootstrap['network'] {
  return { ...makeBootstrap().network, ...overrides };
}
