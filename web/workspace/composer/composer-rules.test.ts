import { describe, expect, it } from 'vitest';

import { remote, task, workflow } from '../records/test-support/test-fixtures';
import { draftLength } from '../drafts/draft-edits';
import { freshNewConversationDraft } from '../drafts/draft-model';
import { composerHint, composerPlaceholder, sendButtonDisabled, sendButtonShown, usageLine } from './composer-rules';

describe('placeholder', () => {
  it.each([
    ['rejected work', { localTask: task() }, true, false, true, '此项工作已被拒绝，请新建会话提交新的工作'],
    ['a remote task waiting for its target', { remote: remote({ executionState: 'not_started' }) }, true, true, false, '等待目标 Node 准备执行会话，开始后可补充要求'],
    ['a finished workflow', { workflow: workflow({ state: 'stopped' }) }, true, true, false, '继续对话，补充你的要求…'],
    ['a running workflow', { workflow: workflow() }, true, false, false, '继续提出要求，当前轮结束后依次执行…'],
    ['a completed task read only', { localTask: task({ state: 'accepted', assigneeID: 'u9' }) }, true, false, false, '会话已完成，点击「新会话」开始新的工作'],
    ['a writable selected task', { localTask: task() }, true, true, false, '继续对话，补充你的要求…'],
    ['the new conversation', undefined, false, true, false, '描述你想完成的事，可用 @ 引用设备/文件、# 引用记忆/Skill…'],
    ['anything else', { localTask: task({ state: 'running' }) }, true, false, false, '当前只能查看此会话的执行状态'],
  ])('%s', (_name, parts, selected, canWrite, rejected, text) => {
    const subject = parts ? { key: 'k', ...parts } : undefined;
    expect(composerPlaceholder({ subject, selected, canWrite, rejected })).toBe(text);
  });
});

describe('hint', () => {
  it.each([
    ['a stop being confirmed', { localTask: task({ state: 'running', sessionID: 's' }) }, true, 'confirming', false, { kind: 'status', text: '正在确认停止，草稿会保留。' }],
    ['a remote target not started', { remote: remote({ executionState: 'ready' }) }, true, null, false, { kind: 'status', text: '当前可查看投递与排队状态；目标准备执行会话后可补充要求。' }],
    ['no write access to live work', { localTask: task({ state: 'running' }) }, false, null, false, { kind: 'status', text: '执行状态由归属节点同步；当前节点没有可用的继续操作权限。' }],
    ['a message that stops the run', { localTask: task({ state: 'interrupted' }) }, true, null, false, { kind: 'caution', text: '发送补充要求会先停止当前执行，再继续同一会话。' }],
    ['a resend after the stop', { localTask: task({ state: 'running' }) }, true, null, true, null],
    ['a running workflow', { workflow: workflow() }, true, null, false, null],
    ['a started remote execution', { remote: remote({ executionState: 'waiting_input' }) }, true, null, false, { kind: 'caution', text: '发送补充要求会先停止当前执行，再继续同一会话。' }],
  ] as const)('%s', (_name, parts, canWrite, stopPhase, signed, hint) => {
    expect(composerHint({ subject: { key: 'k', ...parts }, canWrite, stopPhase, signedAsLocalTaskMessage: signed })).toEqual(hint);
  });
});

describe('usage line', () => {
  const state = (length: number) => draftLength({ ...freshNewConversationDraft(), routing: { kind: 'automatic' }, text: 'x'.repeat(length) }, false);
  it.each([
    [100, 'composer-accessible-note', ''],
    [3_700, 'near-limit', '接近输入上限。'],
    [4_000, 'near-limit', '已达到输入上限。'],
    [4_001, 'exceeded', '内容超出当前上限，请缩短后再发送。'],
  ])('%i characters', (length, tone, warning) => {
    expect(usageLine(state(length))).toEqual({ tone, warning });
  });
});

describe('send button', () => {
  const ready = {
    busy: false, stopPhase: null, textBlank: false, overLimit: false, attachmentsPending: false,
    canWrite: true, remoteControlPending: false, stopShown: false,
  };
  it.each([
    ['ready', {}, false],
    ['busy', { busy: true }, true],
    ['a stop being confirmed', { stopPhase: 'confirming' as const }, true],
    ['a stop waiting for the remote side', { stopPhase: 'waiting' as const }, true],
    ['a stop to retry', { stopPhase: 'retry' as const }, false],
    ['blank text', { textBlank: true }, true],
    ['over the limit', { overLimit: true }, true],
    ['an attachment uploading', { attachmentsPending: true }, true],
    ['read only', { canWrite: false }, true],
    ['a remote control pending', { remoteControlPending: true }, true],
  ])('%s: disabled %s', (_name, patch, disabled) => {
    expect(sendButtonDisabled({ ...ready, ...patch })).toBe(disabled);
  });

  it.each([
    [false, false, true],
    [false, true, true],
    [true, false, true],
    [true, true, false],
  ])('stop shown %s, text blank %s: rendered %s', (stopShown, textBlank, shown) => {
    expect(sendButtonShown({ stopShown, textBlank })).toBe(shown);
  });
});
