// Small records for the request tests: only the fields the rules read, the rest filled plainly.
import type { Bootstrap } from '../../../records/bootstrap';
import type { Node, RemoteTask } from '../../../records/network';
import type { Task } from '../../../records/task';
import type { Workflow } from '../../../records/workflow';
import { makeTask, remoteTask, step, workflow as makeWorkflow } from '../../../records/test-support/records';

export const USER = { id: 'u1', owner: true };
export const OTHER = { id: 'u2', owner: false };
export const LOCAL_NODE = 'LocalNode0000000000000000000000A';
export const TASK_ID = '3b241101-e2bb-4255-8caf-4136c566a962';
export const WORKFLOW_ID = '9b2d3c4e-1111-4a2b-8c3d-5e6f7a8b9c0d';
export const REMOTE_ID = 'a1b2c3d4-2222-4a2b-8c3d-5e6f7a8b9c0d';

export function task(overrides: Partial<Task> = {}): Task {
  return makeTask({ id: TASK_ID, title: 't', description: 'desc', state: 'ready', sessionID: '', runAfter: 0, ...overrides });
}

export function workflow(overrides: Partial<Workflow> = {}): Workflow {
  const planner = step('planner', { state: 'running', checkpoint: '' });
  return makeWorkflow({ id: WORKFLOW_ID, title: 'w', description: '', version: 1, planVersion: 0, planner, requestID: 'r1', ...overrides });
}

export function remote(overrides: Partial<RemoteTask> = {}): RemoteTask {
  return remoteTask({
    id: REMOTE_ID, title: 'r', status: 'accepted', executionState: 'running', executionSequence: 3,
    ownerNodeID: LOCAL_NODE, targetNodeID: 'Peer',
    ...overrides,
  });
}

export interface Call {
  path: string;
  body: unknown;
  options: unknown;
}

// A stand-in for apiRequest answering by path; an answer that is an Error is thrown.
export function fakeApi(answers: Record<string, unknown | ((body: unknown) => unknown)> = {}) {
  const calls: Call[] = [];
  const api = async <T,>(path: string, body?: unknown, options?: unknown): Promise<T> => {
    calls.push({ path, body, options });
    const answer = answers[path];
    const value = typeof answer === 'function' ? (answer as (body: unknown) => unknown)(body) : answer;
    if (value instanceof Error) throw value;
    return (value ?? {}) as T;
  };
  return { api, calls };
}

export function apiError(status: number, extra: Record<string, unknown> = {}): Error {
  return Object.assign(new Error(`status ${status}`), { name: 'ApiError', status, ...extra });
}

/** A snapshot with only what the workspace reads: one user, no tasks or devices unless given. */
export function workspaceBootstrap(owner: boolean, workflows: Workflow[] = [], paired?: Node[]): Bootstrap {
  return {
    user: { id: 'u1', owner },
    users: [],
    engine: { ready: true, error: null, version: '1.0.0', models: [{ id: 'local/base', name: 'Base · Local' }] },
    network: { nearby: [], brains: [], remoteTasks: [], brainTasks: [], ...(paired ? { paired } : {}) },
    tasks: [],
    workflows,
    projects: [],
    executionPolicy: { approvalMode: 'ask' },
    defaultModel: 'local/base',
    conversationDrafts: {},
    conversationPreferences: {},
    directoryAliases: {},
    resourceDirectory: null,
  } as unknown as Bootstrap;
}
