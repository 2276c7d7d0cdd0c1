import { describe, expect, it } from 'vitest';

import { makeTask, uuid, workflow } from '../../records/test-support/records';
import type { ConversationItem } from '../records/conversation-items';
import { conversationMessages } from './workflow-messages';

const requestID = uuid(100);
const item = (overrides: Partial<ConversationItem> = {}): ConversationItem => ({
  key: `workflow:${uuid(1)}`, title: 'W', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [], ...overrides,
});

describe('a request just sent', () => {
  it('shows the workflow request and its queued follow-ups before any step task carries them', () => {
    const sent = workflow({
      requestID,
      description: 'Write the report',
      messages: [
        { requestID: uuid(101), state: 'queued', text: 'And a summary', inputFiles: [] },
        { requestID: uuid(102), state: 'opened', text: 'Already a round', inputFiles: [] },
      ],
    });
    const texts = conversationMessages(item({ workflow: sent }), []).map((message) => message.text);
    expect(texts).toEqual(['Write the report', 'And a summary']);
  });

  it('shows the request once when the step task carries it', () => {
    const sent = workflow({ requestID, description: 'Write the report' });
    const step = makeTask({
      collaboration: { workflowID: sent.id },
      messages: [{ id: 'm1', role: 'user', text: 'Write the report', requestID }, { id: 'm2', role: 'assistant', text: 'On it' }],
    });
    const texts = conversationMessages(item({ workflow: sent }), [step]).map((message) => message.text);
    expect(texts).toEqual(['Write the report', 'On it']);
  });
});
