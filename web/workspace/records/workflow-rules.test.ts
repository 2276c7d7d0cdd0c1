import { describe, expect, it } from 'vitest';

import { conversationKey, isConversationKey, isNodeID, isRequestID } from '../../records/identifiers';
import { approvalDetail, currentTelemetry, currentTodos } from '../../records/task';
import { attempt, makeTask, step, stepWith, uuid, workflow } from './test-support/records';
import type { WorkflowRound } from '../../records/workflow';
import {
  attemptResultText,
  canRetryPlanning,
  canRetryStep,
  diagnosticsMatch,
  queuedWorkflowMessages,
  workflowFinalResponses,
  workflowRoundView,
  workflowRoundViews,
  workflowStepsAllRounds,
} from './workflow-rules';

const round = (n: number, overrides: Partial<WorkflowRound> = {}): WorkflowRound => ({
  requestID: uuid(200 + n),
  description: `round ${n}`,
  planVersion: 1,
  planner: step(`planner-${n}`),
  steps: [step(`step-${n}`)],
  ...overrides,
});

const queued = (n: number, state = 'queued') => ({ requestID: uuid(n), state, text: `m${n}`, inputFiles: [] });

describe('identifiers', () => {
  it.each([
    [`workflow:${uuid(1)}`, true],
    [`LOCAL:${uuid(1).toUpperCase()}`, true],
    [`brain:${uuid(1)}`, true],
    [`remote:${uuid(1)}x`, false],
    [`task:${uuid(1)}`, false],
    [`local:${uuid(1).slice(1)}`, false],
    [`local:${'g'.repeat(36)}`, false],
  ])('%s is a conversation key: %s', (key, valid) => {
    expect(isConversationKey(key)).toBe(valid);
  });

  it.each([
    ['123e4567-e89b-42d3-a456-426614174000', true],
    ['123E4567-E89B-82D3-B456-426614174000', true],
    ['123e4567-e89b-02d3-a456-426614174000', false],
    ['123e4567-e89b-92d3-a456-426614174000', false],
    ['123e4567-e89b-42d3-c456-426614174000', false],
    ['123e4567e89b42d3a456426614174000', false],
  ])('%s is a request id: %s', (id, valid) => {
    expect(isRequestID(id)).toBe(valid);
  });

  it('checks device ids and builds keys', () => {
    expect(isNodeID('Ab_-'.repeat(8))).toBe(true);
    expect(isNodeID('A'.repeat(31))).toBe(false);
    expect(isNodeID('A'.repeat(31) + '.')).toBe(false);
    expect(conversationKey('workflow', uuid(3))).toBe(`workflow:${uuid(3)}`);
  });
});

describe('task record helpers', () => {
  it.each([
    [{ metadata: { command: 'rm -rf build', diff: 'd' }, patterns: ['p'] }, 'rm -rf build'],
    [{ metadata: { diff: '+line' }, patterns: ['p'] }, '+line'],
    [{ metadata: {}, patterns: ['src/**', 'docs/**'] }, 'src/**\ndocs/**'],
  ])('shows the detail of an approval request', (fields, detail) => {
    expect(approvalDetail({ id: 'a', permission: 'bash', ...fields })).toBe(detail);
  });

  it('ignores telemetry of another session, and todos of another run or of an idle task', () => {
    const telemetry = { sessionID: 's1', runAfter: 7, usage: null, todos: { state: 'available', items: [], truncated: false } };
    expect(currentTelemetry(makeTask({ telemetry: { ...telemetry, sessionID: 's0' } }))).toBeNull();
    expect(currentTodos(makeTask({ telemetry }))).toBe(telemetry.todos);
    expect(currentTodos(makeTask({ telemetry: { ...telemetry, runAfter: 6 } }))).toBeNull();
    expect(currentTodos(makeTask({ telemetry, state: 'stopped' }))).toBeNull();
  });
});

describe('workflow rounds', () => {
  it('lists the planner and steps of every round, earlier rounds first', () => {
    const flow = workflow({ rounds: [round(1), round(2)], planner: step('planner'), steps: [step('a'), step('b')] });
    expect(workflowStepsAllRounds(flow).map((each) => each.id)).toEqual([
      'planner-1',
      'step-1',
      'planner-2',
      'step-2',
      'planner',
      'a',
      'b',
    ]);
  });

  it('leaves out the messages that opened a round, also in the first round without a round id', () => {
    const first = workflow({ messages: [queued(1), queued(2, 'taken'), queued(3)], rounds: [round(0, { requestID: uuid(3) })] });
    expect(queuedWorkflowMessages(first).map((m) => m.text)).toEqual(['m1']);
    const later = workflow({ roundRequestID: uuid(1), messages: [queued(1), queued(4)] });
    expect(queuedWorkflowMessages(later).map((m) => m.text)).toEqual(['m4']);
  });

  it('matches diagnostics on the first request while the round has no id of its own', () => {
    const flow = workflow();
    const diagnostics = { workflowID: flow.id, roundRequestID: flow.requestID, workflowVersion: flow.version, steps: [] };
    expect(diagnosticsMatch(diagnostics, flow)).toBe(true);
    expect(diagnosticsMatch({ ...diagnostics, workflowVersion: flow.version - 1 }, flow)).toBe(false);
    expect(diagnosticsMatch(diagnostics, { ...flow, roundRequestID: uuid(9) })).toBe(false);
  });

  it('shows an earlier round with its own fields, without rounds, and with its own origin only', () => {
    const flow = workflow({ rounds: [round(1)], originNodeID: 'current-origin', placementPolicy: { p: 1 }, summary: 'now' });
    const view = workflowRoundView(flow, flow.rounds![0]!);
    expect(view.roundRequestID).toBe(uuid(201));
    expect(view.requestID).toBe(flow.requestID);
    expect(view.description).toBe('round 1');
    expect(view.steps.map((s) => s.id)).toEqual(['step-1']);
    expect(view.summary).toBe('now');
    expect(view.rounds).toBeUndefined();
    expect('originNodeID' in view).toBe(false);
    expect('placementPolicy' in view).toBe(false);
  });
});

describe('round views', () => {
  it('lays each earlier round over the workflow and ends with the workflow itself', () => {
    const flow = workflow({
      state: 'completed',
      originNodeID: 'current-origin',
      rounds: [round(1, { state: 'failed', originNodeID: 'first-origin' }), round(2, { state: undefined })],
    });
    const views = workflowRoundViews(flow);
    expect(views).toHaveLength(3);
    expect(views.map((view) => view.roundRequestID)).toEqual([uuid(201), uuid(202), flow.roundRequestID]);
    expect(views.map((view) => view.state)).toEqual(['failed', 'completed', 'completed']);
    expect(views.map((view) => view.originNodeID)).toEqual(['first-origin', undefined, 'current-origin']);
    expect(views[2]).toBe(flow);
    expect(views.slice(0, 2).every((view) => view.rounds === undefined && view.id === flow.id)).toBe(true);
  });

  it('keeps a round\'s "__proto__" field of parsed JSON an own field of its view', () => {
    const flow = workflow({ originNodeID: 'current-origin', rounds: [round(1)] });
    const parsed = JSON.parse(JSON.stringify(flow.rounds![0]!).replace(/^\{/, '{"__proto__":{"originNodeID":"posing-origin","rounds":[1]},')) as WorkflowRound;
    const view = workflowRoundView(flow, parsed);
    expect(view.originNodeID).toBeUndefined();
    expect(view.rounds).toBeUndefined();
    expect(Object.getPrototypeOf(view)).toBe(Object.prototype);
  });

  it('gives a workflow without earlier rounds one view', () => {
    const flow = workflow();
    expect(workflowRoundViews(flow)).toEqual([flow]);
  });
});

describe('retrying', () => {
  const failedPlanning = (attempts: number, overrides: Parameters<typeof attempt>[0] = {}) =>
    workflow({
      state: 'failed',
      planVersion: 0,
      planner: stepWith('planner', Array.from({ length: attempts }, () => ({ phase: 'failed', ...overrides })), { state: 'failed' }),
    });

  it.each([
    ['a failed plan with 15 attempts', failedPlanning(15), true],
    ['a plan whose last attempt completed', failedPlanning(1, { phase: 'completed' }), true],
    ['the 16th attempt', failedPlanning(16), false],
    ['an unhandled attempt', failedPlanning(1, { handled: false }), false],
    ['a stopped attempt', failedPlanning(1, { phase: 'stopped' }), false],
    ['no attempt', failedPlanning(0), false],
    ['a workflow that is not failed', { ...failedPlanning(1), state: 'stopped' }, false],
    ['a workflow with a plan', { ...failedPlanning(1), planVersion: 1 }, false],
  ])('planning can be retried after %s: %s', (_name, flow, expected) => {
    expect(canRetryPlanning(flow)).toBe(expected);
  });

  const failedStep = (overrides: Parameters<typeof stepWith>[2] = {}, attempts: Parameters<typeof stepWith>[1] = [{ phase: 'failed' }]) =>
    stepWith('a', attempts, { state: 'failed', ...overrides });
  const failedRun = (a = failedStep(), others = [stepWith('b', [{ phase: 'completed' }])]) =>
    workflow({ state: 'failed', steps: [a, ...others] });

  it.each([
    ['a failed step of a failed workflow', failedRun(), true],
    ['16 attempts', failedRun(failedStep({}, Array.from({ length: 16 }, () => ({ phase: 'failed' })))), false],
    ['16 retries', failedRun(failedStep({ retries: Array.from({ length: 16 }, () => ({})) })), false],
    ['another step still running', failedRun(failedStep(), [stepWith('b', [{ phase: 'running', handled: true }])]), false],
    ['another attempt not yet handled', failedRun(failedStep(), [stepWith('b', [{ phase: 'failed', handled: false }])]), false],
    ['a step that did not fail', failedRun(failedStep({ state: 'blocked' })), false],
  ])('a step can be retried with %s: %s', (_name, flow, expected) => {
    expect(canRetryStep(flow, flow.steps[0]!)).toBe(expected);
  });

  it('retries only steps of the workflow itself', () => {
    expect(canRetryStep(failedRun(), failedStep({ id: 'elsewhere' } as never))).toBe(false);
  });
});

describe('final responses', () => {
  const chain = (state: string, bState = 'completed') =>
    workflow({
      state,
      steps: [
        stepWith('A', [{ outcome: { kind: 'completed', summary: 'A done' } }]),
        stepWith('B', [{ phase: bState === 'completed' ? 'completed' : 'failed' }], { dependsOn: ['A'], state: bState }),
      ],
    });

  it.each([
    ['a completed chain A then B answers with B', chain('completed'), ['B']],
    ['a failed workflow answers with every completed step', chain('failed', 'failed'), ['A']],
    ['a stopped workflow answers with every completed step', chain('stopped'), ['A', 'B']],
    ['a running workflow answers with nothing yet', chain('running'), []],
  ])('%s', (_name, flow, expected) => {
    expect(workflowFinalResponses(flow).map((each) => each.step.id)).toEqual(expected);
  });

  it('takes the summary from a completed outcome, else the checkpoint, and skips handoffs', () => {
    const flow = workflow({
      state: 'failed',
      steps: [
        stepWith('outcome', [{ outcome: { kind: 'completed', summary: 'from outcome' } }]),
        stepWith('plain', [{}]),
        stepWith('handoff', [{ outcome: { kind: 'handoff' } }]),
        step('never-ran'),
      ],
    });
    expect(workflowFinalResponses(flow).map((each) => [each.step.id, each.summary])).toEqual([
      ['outcome', 'from outcome'],
      ['plain', 'plain checkpoint'],
    ]);
  });

  it.each([
    ['a completed outcome', 1, { outcome: { kind: 'completed', summary: 'sum', checkpoint: 'cp' } }, 'sum'],
    ['an outcome with a checkpoint', 1, { outcome: { kind: 'handoff', checkpoint: 'cp' }, summary: 'own' }, 'cp'],
    ['the last attempt without outcome', 2, { summary: 'own' }, 'S checkpoint'],
    ['an earlier attempt without outcome', 1, { summary: 'own' }, 'own'],
  ])('shows the result of %s', (_name, number, fields, expected) => {
    const s = stepWith('S', [{}, {}]);
    const chosen = { ...s.attempts[number - 1]!, ...fields };
    expect(attemptResultText(s, chosen)).toBe(expected);
  });
});
