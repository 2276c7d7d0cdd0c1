import { describe, expect, it } from 'vitest';

import type { EngineStatus } from '../../records/bootstrap';
import type { WorkflowTarget } from '../../records/workflow';
import type { ConversationDraft, DraftRouting } from '../drafts/draft-model';
import { LOCAL_NODE, task, workflow } from '../records/test-support/test-fixtures';
import { type ModelGuideContext, modelGuide } from './model-guide';

const PEER = 'PeerNode00000000000000000000000B';
const offered = [{ id: 'vendor/model-a', name: 'Model A · Vendor' }];
const ready: EngineStatus = { ready: true, error: null, version: '1', models: offered };
const notReady: EngineStatus = { ...ready, ready: false };

function context(overrides: Partial<ModelGuideContext> = {}): ModelGuideContext {
  return { engine: ready, user: { id: 'u1', owner: true }, localNodeID: LOCAL_NODE, policyModel: null, subject: undefined, chosenModel: 'vendor/model-a', ...overrides };
}

function draft(routing: DraftRouting, extra: Partial<ConversationDraft> = {}): ConversationDraft {
  return { text: 'do it', routing, requestID: '00000000-0000-4000-8000-000000000001', files: [], ...extra };
}

const to = (target: WorkflowTarget): DraftRouting => ({ kind: 'workflow', target });

describe('the model guide of a new conversation', () => {
  it.each([
    ['automatic, engine not ready', notReady, to({ mode: 'automatic' }), true, { required: true, canSchedule: true, issue: 'engine' }],
    ['locked here, engine not ready', notReady, to({ mode: 'locked', nodeID: LOCAL_NODE }), true, { required: true, canSchedule: false, issue: 'engine' }],
    ['locked on a peer, engine not ready', notReady, to({ mode: 'locked', nodeID: PEER }), true, { required: false, canSchedule: false, issue: null, pickersShown: false }],
    ['preferred on a peer, engine not ready', notReady, to({ mode: 'preferred', nodeID: PEER }), true, { required: false, issue: null }],
    ['automatic, engine ready', ready, to({ mode: 'automatic' }), true, { required: false, issue: null }],
    ['automatic, engine not ready, not the owner', notReady, to({ mode: 'automatic' }), false, { required: true, canSchedule: false }],
  ])('%s', (_case, engine, routing, owner, expected) => {
    expect(modelGuide(context({ engine, user: { id: 'u1', owner } }), draft(routing), true)).toMatchObject(expected);
  });

  it('asks for a model the engine no longer offers, and never for a draft already signed', () => {
    const gone = context({ chosenModel: 'vendor/gone' });
    expect(modelGuide(gone, draft(to({ mode: 'automatic' })), true)).toMatchObject({ required: true, issue: 'selection' });
    expect(modelGuide(gone, draft(to({ mode: 'automatic' }), { requestSignature: 'sent once' }), true).required).toBe(false);
    // An older draft that runs here only needs a model even without the pickers' issue being schedulable.
    expect(modelGuide(gone, draft({ kind: 'local' }), true)).toMatchObject({ required: true, canSchedule: false });
  });
});

describe('the model guide of a continuing conversation', () => {
  const own = workflow({ creatorID: 'u1', target: { mode: 'automatic' }, model: 'vendor/gone' });
  it.each([
    ['own workflow, model offered', { workflow: { ...own, model: 'vendor/model-a' } }, { model: 'vendor/model-a' }, true, { required: false, continuing: true, note: { kind: 'this-message' } }],
    ['own workflow, model gone', { workflow: own }, { model: 'vendor/gone' }, true, { required: true, note: { kind: 'unavailable', model: 'vendor/gone' } }],
    ['owner, no model of its own, the default gone', { workflow: own }, { model: null }, true, { required: false, note: { kind: 'fallback' } }],
    ['member, no model of its own, the default gone', { workflow: own }, { model: null }, false, { required: true, note: { kind: 'unavailable', model: 'vendor/policy' } }],
    ['a workflow on a peer', { workflow: { ...own, target: { mode: 'locked' as const, nodeID: PEER } } }, { model: 'vendor/gone' }, true, { required: false, continuing: false, note: { kind: 'remote' } }],
    ['own local task still running', { localTask: task({ assigneeID: 'u1', state: 'running', model: 'vendor/gone' }) }, {}, true, { required: false, waitingForTask: true, note: { kind: 'unavailable' } }],
    ['own local task settled', { localTask: task({ assigneeID: 'u1', state: 'stopped', model: 'vendor/gone' }) }, {}, true, { required: true, waitingForTask: false }],
  ])('%s', (_case, records, choice, owner, expected) => {
    const subject = { key: 'k', ...records };
    const guide = modelGuide(context({ subject, user: { id: 'u1', owner }, policyModel: 'vendor/policy' }), draft({ kind: 'local' }, choice), true);
    expect(guide).toMatchObject(expected);
  });
});
