// Conversation items for the conversation rule tests, over the shared record builders.

import type { ConversationItem } from '../conversation-items';
import type { Task } from '../../../records/task';
import { localNode, makeTask, uuid } from '../../../records/test-support/records';

export * from '../../../records/test-support/records';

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
