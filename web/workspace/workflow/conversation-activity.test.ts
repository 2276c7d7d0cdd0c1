import { describe, expect, it } from 'vitest';

import type { Task } from '../../records/task';
import { brainTask, item, localItem, localNode, makeBootstrap, nodeID, remoteTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { activityRoutes, conversationActivity, taskActivity } from './conversation-activity';

const file = (id: string) => ({ id, name: `${id}.md`, bytes: 1, mime: 'text/markdown', sha256: 'a'.repeat(64) });
const options = { localNodeID: localNode, files: [], nodeName: (id: string) => (id === localNode ? 'Here' : 'Peer') };

describe('the routes an activity watches', () => {
  const withFiles = workflow({
    steps: [stepWith('s1', [{ executionID: uuid(901), outputFiles: [file('a')] }]), stepWith('s2', [{ executionID: uuid(902) }])],
  });

  it.each([
    ['a workflow: its steps with files, and requested routes of its own attempts', { workflow: withFiles }, [{ scope: 'local', taskID: uuid(901) }, { scope: 'local', taskID: uuid(902) }]],
    ['a Brain task before its remote and local records', { brainTask: brainTask(), remote: remoteTask() }, [{ scope: 'brain', taskID: uuid(700) }]],
    ['a remote task', { remote: remoteTask() }, [{ scope: 'remote', taskID: uuid(500) }]],
    ['a local task', { localTask: localItem({ id: uuid(3) }).localTask }, [{ scope: 'local', taskID: uuid(3) }]],
    ['nothing selected', undefined, []],
  ])('%s', (_name, subject, routes) => {
    const requested = [{ scope: 'local', taskID: uuid(902) }, { scope: 'local', taskID: uuid(999) }];
    expect(activityRoutes(subject, requested).routes).toEqual(routes);
  });

  it('revalidates when a step produces a file or a task moves on, not on a repeated snapshot', () => {
    const before = activityRoutes({ workflow: withFiles }, []).revision;
    expect(activityRoutes({ workflow: structuredClone(withFiles) }, []).revision).toBe(before);
    const produced = { ...withFiles, steps: [stepWith('s1', [{ executionID: uuid(901), outputFiles: [file('a'), file('b')] }]), withFiles.steps[1]!] };
    expect(activityRoutes({ workflow: produced }, []).revision).not.toBe(before);
    const task = (overrides: Partial<Task>) => activityRoutes(localItem(overrides), []).revision;
    expect(task({ state: 'review' })).not.toBe(task({ state: 'running' }));
  });
});

describe('the activity of a task', () => {
  it.each([
    ['running and connected', { state: 'running' }, true, 'active', '执行中'],
    ['running while the stream is lost', { state: 'running' }, false, 'unavailable', '状态待更新'],
    ['in review while the stream is lost', { state: 'review' }, false, 'settled', null],
    ['interrupted', { state: 'interrupted' }, true, 'attention', null],
    ['waiting for an approval', { state: 'waiting_approval', approvals: [{ id: 'a', permission: 'bash', metadata: {}, patterns: [] }] }, true, 'attention', null],
  ] as const)('%s', (_name, task, fresh, tone, label) => {
    const { summary } = taskActivity(localItem(task as Partial<Task>), { ...options, fresh });
    expect(summary.tone).toBe(tone);
    if (label) expect(summary.label).toBe(label);
  });

  it('counts open approvals and questions in the detail', () => {
    const waiting = localItem({ state: 'waiting_input', approvals: [{ id: 'a', permission: 'bash', metadata: {}, patterns: [] }], questions: [{ id: 'q', questions: [] }] });
    expect(taskActivity(waiting, { ...options, fresh: true }).summary.detail).toBe('2 项待处理');
  });
});

describe('the live activity of a workflow conversation', () => {
  const data = makeBootstrap();
  const running = workflow({ steps: [stepWith('Draft', [{ phase: 'running', nodeID: nodeID('P'), kind: 'remote', executionID: uuid(950) }], { state: 'running' })] });
  const conversation = (value: typeof running) => item({ key: `workflow:${value.id}`, workflow: value });
  const live = (value: typeof running, fresh = true) => conversationActivity(conversation(value), data, { ...options, fresh, requestedRoutes: [] });

  it('reads like the workflow view: the running step on its device', () => {
    const { conversationKey, summary, journey } = live(running);
    expect(conversationKey).toBe(`workflow:${running.id}`);
    expect(summary).toMatchObject({ tone: 'active', label: 'Draft · Peer' });
    expect(journey.stages.find((stage) => stage.title === 'Draft')?.state).toBe('active');
  });

  it.each([
    ['a failed run', { state: 'failed' }, true, 'attention'],
    ['a queue that waits for a confirmation', { pendingConfirmation: { nodeID: nodeID('P'), waitingCount: 2 } }, true, 'attention'],
    ['a lost stream', {}, false, 'unavailable'],
    ['a completed run while the stream is lost', { state: 'completed', steps: [stepWith('Draft', [{}])] }, false, 'settled'],
  ])('%s', (_name, overrides, fresh, tone) => {
    expect(live({ ...running, ...overrides } as typeof running, fresh).summary.tone).toBe(tone);
  });

  it('starts a new journey with a new round', () => {
    const next = { ...running, roundRequestID: uuid(101), steps: [stepWith('Draft', [{ phase: 'running', executionID: uuid(951) }], { state: 'running' })] };
    expect(live(next).journey.key).not.toBe(live(running).journey.key);
  });
});
