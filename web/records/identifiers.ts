// Conversation keys and the identifier forms the service accepts.

export type ConversationKind = 'workflow' | 'local' | 'remote' | 'brain';

const conversationKeyPattern = /^(workflow|local|remote|brain):[0-9a-f-]{36}$/i;
const requestIDPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const nodeIDPattern = /^[A-Za-z0-9_-]{32}$/;

export function conversationKey(kind: ConversationKind, id: string): string {
  return `${kind}:${id}`;
}

export function isConversationKey(value: unknown): value is string {
  return typeof value === 'string' && conversationKeyPattern.test(value);
}

export function isRequestID(value: unknown): value is string {
  return typeof value === 'string' && requestIDPattern.test(value);
}

export function isNodeID(value: unknown): value is string {
  return typeof value === 'string' && nodeIDPattern.test(value);
}
