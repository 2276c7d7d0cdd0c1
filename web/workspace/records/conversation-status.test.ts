import { afterEach, describe, expect, it } from 'vitest';

import { i18n, t } from '../../shell/messages';
import type { ConversationItem } from './conversation-items';
import {
  conversationItemShortStateText,
  conversationItemStateText,
  conversationItemStatus,
  isConversationFailed,
  isConversationRunning,
} from './conversation-status';
import { brainTask, item, localItem, makeTask, remoteTask, stepWith, uuid, workflow } from './test-support/records';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

const queuedMessages = [
  { requestID: uuid(301), state: 'queued', text: 'one', inputFiles: [] },
  { requestID: uuid(302), state: 'queued', text: 'two', inputFiles: [] },
];
const workflowItem = (fields: Parameters<typeof workflow>[0], attention = false) =>
  item({ key: `workflow:${uuid(1)}`, workflow: workflow(fields), workflowAttention: attention });
const remoteItem = (fields: Parameters<typeof remoteTask>[0]) => item({ remote: remoteTask(fields) });
const receipt = (state: string) => ({ state, position: null, updatedAt: 'T' });

const cases: [string, ConversationItem, string, string][] = [
  ['a completed workflow with two waiting messages', workflowItem({ state: 'completed', messages: queuedMessages }), 'active', '消息排队中'],
  ['the same with its queue paused', workflowItem({ state: 'completed', messages: queuedMessages, queuePaused: true }), 'attention', '消息队列已暂停'],
  ['a completed workflow', workflowItem({ state: 'completed' }), 'completed', '已完成'],
  ['a failed workflow', workflowItem({ state: 'failed' }), 'ended', '执行失败'],
  ['a planning workflow', workflowItem({ state: 'planning' }), 'active', '分析与规划'],
  ['a running workflow waiting for the user', workflowItem({ state: 'running' }, true), 'attention', '等待处理'],
  ['a local task waiting for input', localItem({ state: 'waiting_input' }), 'attention', '待补充'],
  ['an interrupted local task', localItem({ state: 'interrupted' }), 'attention', '执行中断'],
  ['a local task under review', localItem({ state: 'review' }), 'completed', '已完成'],
  ['a ready local task', localItem({ state: 'ready' }), 'active', '待执行'],
  ['a pending remote task not started', remoteItem({}), 'active', '等待接收'],
  ['the same with a held receipt', remoteItem({ queueReceipt: receipt('held') }), 'attention', '已暂缓'],
  ['a remote task with a rejected receipt', remoteItem({ queueReceipt: receipt('rejected') }), 'ended', '已拒绝执行'],
  ['an accepted remote task not started', remoteItem({ status: 'accepted' }), 'active', '等待执行'],
  ['an expired remote task', remoteItem({ status: 'expired' }), 'ended', '已过期'],
  ['a remote execution waiting for approval', remoteItem({ status: 'accepted', executionState: 'waiting_approval' }), 'attention', '待审批'],
  ['a remote task whose local carrier runs', item({ remote: remoteTask({}), localTask: makeTask({ state: 'running' }) }), 'active', '执行中'],
  ['a failed Brain task', item({ brainTask: brainTask({ status: 'failed' }) }), 'ended', '执行失败'],
  ['a Brain task waiting', item({ brainTask: brainTask({ status: 'waiting' }) }), 'attention', '等待处理'],
  ['a queued Brain task with an admitted receipt', item({ brainTask: brainTask({ queueReceipt: receipt('admitted') }) }), 'active', '已获执行槽'],
  ['a queued Brain task', item({ brainTask: brainTask({ status: 'queued' }) }), 'active', '排队中'],
  ['nothing known', item({}), 'active', '等待执行'],
];

describe('conversation status and state text', () => {
  it.each(cases)('%s', (_name, conversation, status, text) => {
    expect(conversationItemStatus(conversation)).toBe(status);
    expect(conversationItemStateText(conversation)).toBe(text);
  });
});

describe('short state text', () => {
  it.each([
    [localItem({ state: 'failed' }), '失败'],
    [workflowItem({ state: 'planning' }), '规划中'],
    [remoteItem({ queueReceipt: receipt('rejected') }), '已拒绝'],
    [workflowItem({ state: 'running' }, true), '等待处理'],
    [localItem({ state: 'waiting_approval' }), '待审批'],
  ])('shortens %#', (conversation, text) => {
    expect(conversationItemShortStateText(conversation)).toBe(text);
  });

  it('shortens three more texts only in English', async () => {
    await i18n.changeLanguage('en');
    expect(conversationItemShortStateText(workflowItem({ state: 'running' }, true))).toBe(t('待处理'));
    expect(conversationItemShortStateText(localItem({ state: 'waiting_approval' }))).toBe(t('需审批'));
    expect(conversationItemShortStateText(remoteItem({}))).toBe(t('待接收'));
    expect(conversationItemShortStateText(localItem({ state: 'failed' }))).toBe(t('失败'));
    expect(t('待处理')).not.toBe('待处理');
  });
});

describe('running and failed conversations', () => {
  it.each([
    ['a workflow with a running step attempt', workflowItem({ steps: [stepWith('a', [{ phase: 'running' }])] }), true, false],
    ['a workflow whose planner runs', workflowItem({ planner: stepWith('planner', [{ phase: 'running' }]) }), true, false],
    ['a failed workflow', workflowItem({ state: 'failed' }), false, true],
    ['a failed workflow with queued messages', workflowItem({ state: 'failed', messages: queuedMessages }), false, false],
    ['a failed workflow waiting for the user', workflowItem({ state: 'failed' }, true), false, false],
    ['a running local task', localItem({ state: 'running' }), true, false],
    ['a failed local task', localItem({ state: 'failed' }), false, true],
    ['a cancelled remote task that ran', remoteItem({ status: 'cancelled', executionState: 'running' }), false, false],
    ['a remote execution that failed', remoteItem({ status: 'accepted', executionState: 'failed' }), false, true],
    ['a remote execution that runs', remoteItem({ status: 'accepted', executionState: 'running' }), true, false],
    ['a running Brain task', item({ brainTask: brainTask({ status: 'running' }) }), true, false],
    ['a failed Brain task whose execution runs', item({ brainTask: brainTask({ status: 'failed' }), remote: remoteTask({ executionState: 'running' }) }), false, true],
  ])('%s', (_name, conversation, running, failed) => {
    expect(isConversationRunning(conversation)).toBe(running);
    expect(isConversationFailed(conversation)).toBe(failed);
  });
});
