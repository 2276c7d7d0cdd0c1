// Small records for the tests of every layer: each builder fills what the rules never read.

import type { Bootstrap } from '../bootstrap';
import type { BrainTask, NodeQueueEntry, RemoteTask } from '../network';
import type { Task, TaskMessage } from '../task';
import type { StepAttempt, Workflow, WorkflowStep } from '../workflow';

export const streamedMessage = (id: string, text: string, streamVersion?: number): TaskMessage => ({
  id,
  role: 'assistant',
  text,
  ...(streamVersion === undefined ? {} : { streamVersion }),
});

export function makeTask(overrides: Partial<Task> = {}): Task {
  return {
    id: 't1',
    title: 'Task',
    description: '',
    criteria: '',
    state: 'running',
    version: 1,
    sessionID: 's1',
    runAfter: 7,
    messages: [],
    approvals: [],
    questions: [],
    creatorID: 'u1',
    assigneeID: 'u1',
    approverID: 'u1',
    approvalMode: 'ask',
    model: null,
    projectID: null,
    inputFiles: [],
    artifacts: [],
    error: null,
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function makeBootstrap(overrides: Partial<Bootstrap> = {}): Bootstrap {
  return {
    user: { id: 'u1', owner: true, name: 'Ann' },
    users: [{ id: 'u1', owner: true, name: 'Ann' }],
    engine: { ready: true, error: null, version: '1.2.3', models: [] },
    network: {
      local: { id: 'L'.repeat(32), name: 'This device', online: true, channelReady: true, trusted: true },
      nearby: [],
      brains: [],
      remoteTasks: [],
      brainTasks: [],
    },
    tasks: [],
    workflows: [],
    projects: [],
    executionPolicy: {
      enabled: true,
      approvalMode: 'ask',
      projectID: null,
      model: null,
      maxConcurrent: 1,
      updatedAt: '2025-01-01T00:00:00.000Z',
    },
    defaultModel: null,
    conversationDrafts: {},
    conversationPreferences: {},
    directoryAliases: {},
    resourceDirectory: [],
    ...overrides,
  };
}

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
