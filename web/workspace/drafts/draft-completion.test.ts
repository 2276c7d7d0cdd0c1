import { describe, expect, it } from 'vitest';

import { completeDraftFromConversation } from './draft-completion';
import { type ConversationDraft, freshLocalDraft } from './draft-model';

const draft = (overrides: Partial<ConversationDraft> = {}): ConversationDraft => ({ ...freshLocalDraft(), ...overrides });

describe("completing a conversation's draft from its execution", () => {
  it.each([
    ['a workflow with its model and level', {}, { workflow: { model: 'm1', reasoningEffort: 'high' } }, 'low', 'm1', 'high'],
    ['a workflow without a level but with a model', {}, { workflow: { model: 'm1' } }, 'low', 'm1', null],
    ["a workflow with neither follows the policy's level", {}, { workflow: { model: null } }, 'low', null, 'low'],
    ['a local task', {}, { localTask: { model: 't1', reasoningEffort: 'medium' } }, null, 't1', 'medium'],
    ["the user's own model keeps the level only when it is the conversation's", { model: 'other' }, { workflow: { model: 'm1', reasoningEffort: 'high' } }, null, 'other', null],
    ["the user's own choices stay", { model: 'x', reasoningEffort: 'minimal' }, { workflow: { model: 'm1', reasoningEffort: 'high' } }, null, 'x', 'minimal'],
  ] as const)('%s', (_name, own, subject, policyLevel, model, level) => {
    const completed = completeDraftFromConversation(draft(own), subject, policyLevel);
    expect(completed.model).toBe(model);
    expect(completed.reasoningEffort).toBe(level);
  });

  it('leaves a draft without a conversation, or already complete, as the same object', () => {
    const plain = draft();
    expect(completeDraftFromConversation(plain, undefined, 'low')).toBe(plain);
    const full = draft({ model: 'a', reasoningEffort: null });
    expect(completeDraftFromConversation(full, { workflow: { model: 'm1' } }, null)).toBe(full);
  });
});
