// Small records for the live and root tests.

import type { Bootstrap } from '../../root/records';
import type { Task, TaskMessage } from '../../../workspace/records/task';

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
