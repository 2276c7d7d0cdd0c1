import { describe, expect, it } from 'vitest';

import { updateDraft } from '../drafts/draft-edits';
import { type ConversationDraft, freshLocalDraft, freshNewConversationDraft } from '../drafts/draft-model';
import type { ConversationSubject } from './conversation-access';
import {
  DEFAULT_CRITERIA,
  MISSING_WORKFLOW_ID_TEXT,
  STOP_NOT_CONFIRMED_TEXT,
  type SendContext,
  deliverMessage,
  newConversationTitle,
  sendAllowed,
} from './send-message';
import { LOCAL_NODE, REMOTE_ID, TASK_ID, USER, WORKFLOW_ID, apiError, fakeApi, remote, task, workflow } from '../records/test-support/test-fixtures';

const identity = (text: string) => text;

function context(subject: ConversationSubject | undefined, draft: ConversationDraft, overrides: Partial<SendContext> = {}) {
  const store: Record<string, ConversationDraft> = { [subject?.key ?? 'new']: draft };
  const key = subject?.key ?? 'new';
  const events: string[] = [];
  const ctx: SendContext = {
    draftKey: key,
    subject,
    user: USER,
    localNodeID: LOCAL_NODE,
    choices: { projectID: '', model: 'openai/gpt', reasoningEffort: null, approvalMode: 'ask', criteria: '  ', target: { mode: 'automatic' } },
    queueEntryState: undefined,
    readDraft: () => store[key]!,
    storeDraft: (next) => { store[key] = next; },
    resetDraftAfterSend: (k, id, kind) => events.push(`reset:${k}:${kind}:${id === store[k]?.requestID}`),
    clearComposedParts: (k) => events.push(`clear:${k}`),
    currentSelection: () => null,
    selectConversation: (k) => events.push(`select:${k}`),
    followLatest: () => events.push('follow'),
    pollNodeQueue: () => events.push('poll'),
    ...overrides,
  };
  return { ctx, store, events };
}

const deps = (api: ReturnType<typeof fakeApi>['api']) => ({ api, translate: identity });

describe('a new conversation', () => {
  it('posts the workflow with its title, default criteria and stable request id, then selects it', async () => {
    const { api, calls } = fakeApi({ '/workflows': { id: WORKFLOW_ID } });
    const draft = { ...freshNewConversationDraft(), text: '\n  Fix the login page\nand its tests ' };
    const { ctx, store, events } = context(undefined, draft);
    await deliverMessage(deps(api), ctx);
    expect(calls).toHaveLength(1);
    expect(calls[0]!.body).toEqual({
      title: 'Fix the login page',
      description: 'Fix the login page\nand its tests',
      criteria: DEFAULT_CRITERIA,
      projectID: null,
      model: 'openai/gpt',
      reasoningEffort: null,
      approvalMode: 'ask',
      target: { mode: 'automatic' },
      requestID: store.new!.requestID,
    });
    expect(calls[0]!.options).toEqual({ timeoutMilliseconds: 15_000 });
    expect(events).toEqual([`select:workflow:${WORKFLOW_ID}`, 'reset:new:workflow:true', 'poll']);
  });

  it('cuts the title to 120 characters', () => {
    expect(newConversationTitle(`${'a'.repeat(130)}\nsecond`)).toBe('a'.repeat(120));
  });

  it('keeps the request id across a failed send and a whitespace-only edit, and changes it with the content', async () => {
    let fail = true;
    const { api, calls } = fakeApi({ '/workflows': () => (fail ? new Error('network') : { id: WORKFLOW_ID }) });
    const { ctx, store } = context(undefined, { ...freshNewConversationDraft(), text: 'build it' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow('network');
    store.new = updateDraft(store.new!, { text: 'build it   ' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow('network');
    store.new = updateDraft(store.new!, { text: 'build it now' });
    fail = false;
    await deliverMessage(deps(api), ctx);
    const ids = calls.map((call) => (call.body as { requestID: string }).requestID);
    expect(ids[0]).toBe(ids[1]);
    expect(ids[2]).not.toBe(ids[1]);
  });

  it('fails without an id in the reply and leaves the selection alone when the user moved on', async () => {
    const missing = fakeApi({ '/workflows': { id: '  ' } });
    const first = context(undefined, { ...freshNewConversationDraft(), text: 'x' });
    await expect(deliverMessage(deps(missing.api), first.ctx)).rejects.toThrow(MISSING_WORKFLOW_ID_TEXT);
    const moved = fakeApi({ '/workflows': { id: WORKFLOW_ID } });
    const second = context(undefined, { ...freshNewConversationDraft(), text: 'x' }, { currentSelection: () => 'local:elsewhere' });
    await deliverMessage(deps(moved.api), second.ctx);
    expect(second.events.some((event) => event.startsWith('select:'))).toBe(false);
  });

  it('leaves model and reasoning to the target device when the routing names a peer', async () => {
    const { api, calls } = fakeApi({ '/workflows': { id: WORKFLOW_ID } });
    const target = { mode: 'locked' as const, nodeID: 'PeerNode00000000000000000000000B' };
    const { ctx } = context(undefined, { ...freshNewConversationDraft(), text: 'x' });
    ctx.choices = { ...ctx.choices, target, criteria: 'tests pass' };
    await deliverMessage(deps(api), ctx);
    expect(calls[0]!.body).toMatchObject({ model: null, criteria: 'tests pass', target });
    expect(calls[0]!.body).not.toHaveProperty('reasoningEffort');
  });
});

describe('messages into existing conversations', () => {
  const workflowSubject = (overrides = {}) => ({ key: `workflow:${WORKFLOW_ID}`, workflow: workflow(overrides) });

  it('a workflow message carries the model only for the workflow owner', async () => {
    for (const [creatorID, hasModel] of [['u1', true], ['u9', false]] as const) {
      const { api, calls } = fakeApi();
      const { ctx, events } = context(workflowSubject({ creatorID }), { ...freshNewConversationDraft(), text: 'more', model: 'm' });
      await deliverMessage(deps(api), ctx);
      expect(calls[0]!.path).toBe(`/workflows/${WORKFLOW_ID}/messages`);
      expect('model' in (calls[0]!.body as object)).toBe(hasModel);
      expect(events).toEqual(['follow', `reset:workflow:${WORKFLOW_ID}:workflow:true`]);
    }
  });

  it('a resend to a workflow keeps its request id', async () => {
    const { api, calls } = fakeApi({ [`/workflows/${WORKFLOW_ID}/messages`]: new Error('timeout') });
    const { ctx } = context(workflowSubject(), { ...freshNewConversationDraft(), text: 'again' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow();
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow();
    expect((calls[0]!.body as { requestID: string }).requestID).toBe((calls[1]!.body as { requestID: string }).requestID);
  });

  const localKey = `local:${TASK_ID}`;
  const running = task({ state: 'running', sessionID: 's1', model: 'task-model' });

  it('a message to a running local task stops it first and sends once the same session stopped', async () => {
    const { api, calls } = fakeApi({ [`/tasks/${TASK_ID}/stop`]: { id: TASK_ID, state: 'stopped', sessionID: 's1' } });
    const { ctx, store, events } = context({ key: localKey, localTask: running }, { ...freshLocalDraft(), text: 'also this' });
    await deliverMessage(deps(api), ctx);
    expect(calls.map((call) => call.path)).toEqual([`/tasks/${TASK_ID}/stop`, `/tasks/${TASK_ID}/messages`]);
    expect(calls[1]!.body).toEqual({ text: 'also this', model: 'task-model', reasoningEffort: null, confirmed: true, requestID: store[localKey]!.requestID });
    expect(JSON.parse(store[localKey]!.requestSignature!).options.messageKind).toBe('local-task');
    expect(events).toEqual(['follow', `reset:${localKey}:local:true`]);
  });

  it.each([
    ['another session', { id: TASK_ID, state: 'stopped', sessionID: 's2' }],
    ['still running', { id: TASK_ID, state: 'running', sessionID: 's1' }],
    ['another task', { id: 'x', state: 'stopped', sessionID: 's1' }],
  ])('refuses to send when the stop reply shows %s', async (_name, reply) => {
    const { api, calls } = fakeApi({ [`/tasks/${TASK_ID}/stop`]: reply });
    const { ctx } = context({ key: localKey, localTask: running }, { ...freshLocalDraft(), text: 'x' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow(STOP_NOT_CONFIRMED_TEXT);
    expect(calls).toHaveLength(1);
  });

  it('a resend after the stop went through does not stop again', async () => {
    let messageFails = true;
    const { api, calls } = fakeApi({
      [`/tasks/${TASK_ID}/stop`]: { id: TASK_ID, state: 'stopped', sessionID: 's1' },
      [`/tasks/${TASK_ID}/messages`]: () => (messageFails ? new Error('lost') : {}),
    });
    const { ctx } = context({ key: localKey, localTask: running }, { ...freshLocalDraft(), text: 'x' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toThrow('lost');
    messageFails = false;
    await deliverMessage(deps(api), ctx);
    expect(calls.map((call) => call.path.split('/').pop())).toEqual(['stop', 'messages', 'messages']);
  });

  it.each([
    ['the assignee runs the task', task({ state: 'open' }), undefined, ['requirements', 'claim', 'run']],
    ['not while its queue entry waits', task({ state: 'open' }), 'waiting', ['requirements']],
    ['not while its queue entry is held', task({ state: 'open' }), 'held', ['requirements']],
    ['another user only adds the requirement', task({ state: 'running', assigneeID: 'u9' }), undefined, ['requirements']],
  ])('requirements: %s', async (_name, localTask, queueEntryState, paths) => {
    const { api, calls } = fakeApi({ [`/tasks/${TASK_ID}/requirements`]: localTask });
    const { ctx, events } = context({ key: localKey, localTask }, { ...freshLocalDraft(), text: 'req' }, { queueEntryState });
    await deliverMessage(deps(api), ctx);
    expect(calls.map((call) => call.path.split('/').pop())).toEqual(paths);
    expect(calls[0]!.body).toEqual({ text: 'req' });
    expect(events).toEqual([`clear:${localKey}`]);
  });

  it('a requirement retried after its run failed sends only claim and run, each with a 15-second limit', async () => {
    let runFails = true;
    const localTask = task({ state: 'open' });
    const { api, calls } = fakeApi({
      [`/tasks/${TASK_ID}/requirements`]: localTask,
      [`/tasks/${TASK_ID}/run`]: () => (runFails ? apiError(503) : {}),
    });
    const { ctx, events } = context({ key: localKey, localTask }, { ...freshLocalDraft(), text: 'req' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toMatchObject({ status: 503 });
    runFails = false;
    await deliverMessage(deps(api), ctx);
    expect(calls.map((call) => call.path.split('/').pop())).toEqual(['requirements', 'claim', 'run', 'claim', 'run']);
    expect(calls.every((call) => (call.options as { timeoutMilliseconds?: number }).timeoutMilliseconds === 15_000)).toBe(true);
    expect(events).toEqual([`clear:${localKey}`]);
  });

  it('an edited requirement after a failed run is a new requirement', async () => {
    const localTask = task({ state: 'open' });
    const { api, calls } = fakeApi({ [`/tasks/${TASK_ID}/requirements`]: localTask, [`/tasks/${TASK_ID}/run`]: apiError(503) });
    const { ctx, store } = context({ key: localKey, localTask }, { ...freshLocalDraft(), text: 'req' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toBeTruthy();
    store[localKey] = updateDraft(store[localKey]!, { text: 'req, amended' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toBeTruthy();
    expect(calls.filter((call) => call.path.endsWith('/requirements')).map((call) => call.body)).toEqual([{ text: 'req' }, { text: 'req, amended' }]);
  });

  it('a remote conversation gets a supplement control when the user controls it', async () => {
    const { api, calls } = fakeApi();
    const { ctx, events } = context({ key: `remote:${REMOTE_ID}`, remote: remote() }, { ...freshLocalDraft(), text: 'sup' });
    await deliverMessage(deps(api), ctx);
    expect(calls[0]).toMatchObject({
      path: `/network/tasks/${REMOTE_ID}/control`,
      body: { expectedExecutionSequence: 3, action: { kind: 'supplement', text: 'sup' }, confirmed: true },
    });
    expect(events).toEqual([`clear:remote:${REMOTE_ID}`]);
    const incoming = context({ key: `remote:${REMOTE_ID}`, remote: remote({ direction: 'incoming' }) }, { ...freshLocalDraft(), text: 'x' });
    await expect(deliverMessage(deps(api), incoming.ctx)).rejects.toThrow('此会话当前没有可用的远程操作通道。');
  });
});

describe('the send gate', () => {
  const open = { textBlank: false, busy: false, stopPhase: null, canWrite: true, overLimit: false, needsReadyAttachments: true, attachmentsReady: true };
  it.each([
    ['everything ready', {}, true],
    ['blank text', { textBlank: true }, false],
    ['busy', { busy: true }, false],
    ['a stop being confirmed', { stopPhase: 'confirming' }, false],
    ['a stop waiting for the remote side', { stopPhase: 'waiting' }, false],
    ['a stop to retry', { stopPhase: 'retry' }, true],
    ['read only', { canWrite: false }, false],
    ['over the limit', { overLimit: true }, false],
    ['an upload still running', { attachmentsReady: false }, false],
    ['an upload running where attachments do not count', { attachmentsReady: false, needsReadyAttachments: false }, true],
  ])('%s', (_name, patch, allowed) => {
    expect(sendAllowed({ ...open, ...patch })).toBe(allowed);
  });
});

describe('api errors pass through unchanged', () => {
  it('rethrows the service failure of a workflow creation', async () => {
    const failure = apiError(500);
    const { api } = fakeApi({ '/workflows': failure });
    const { ctx } = context(undefined, { ...freshNewConversationDraft(), text: 'x' });
    await expect(deliverMessage(deps(api), ctx)).rejects.toBe(failure);
  });
});
