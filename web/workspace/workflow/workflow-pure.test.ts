import { describe, expect, it } from 'vitest';

import type { TaskMessage } from '../../records/task';
import { makeBootstrap, makeTask, network, remoteTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { formatKnowledgeBytes, groupKnowledgeReads, knowledgeTaskIDs, type KnowledgeReadEntry } from './knowledge-reads';
import { diagnosticNeedsAttention, diagnosticPhaseText, formatGiB, placementReasonText, recoveryHint } from './recovery-texts';
import { currentStepExecutions, executionsAwaitingReply, liveExecutionTexts } from './step-executions';

function read(offset: number, nextOffset: number | null, overrides: Partial<KnowledgeReadEntry> = {}): KnowledgeReadEntry {
  return {
    id: `r${offset}`,
    reference: { id: 'e1', nodeID: 'n1', brainID: null },
    kind: 'memory',
    name: 'Guide',
    revision: 'rev-1',
    file: 'guide.md',
    operation: 'read',
    offset,
    nextOffset,
    totalCharacters: 500,
    contentBytes: 100,
    at: `2025-01-01T00:00:0${offset % 10}.000Z`,
    ...overrides,
  };
}

describe('knowledge reads', () => {
  it.each([
    ['reads with a gap', [read(0, 100), read(100, 250), read(400, null)], 250, false],
    ['the gap filled', [read(0, 100), read(100, 250), read(400, null), read(250, 400)], 500, true],
    ['a read without a known total', [read(0, null, { totalCharacters: null })], 0, false],
  ])('%s', (_name, entries, end, complete) => {
    const [group] = groupKnowledgeReads(entries).items;
    expect(group?.files[0]).toMatchObject({ coveredEnd: end, complete });
  });

  it('makes one card per entry and revision, newest first, and counts kinds and reads', () => {
    const grouped = groupKnowledgeReads([
      read(0, 100),
      read(0, 100, { revision: 'rev-2', at: '2025-02-01T00:00:00.000Z', operation: 'materialize', description: 'Newer' }),
      read(0, 100, { reference: { id: 's1', nodeID: 'n1', brainID: 'b1' }, kind: 'skill', name: 'Skill' }),
    ]);
    expect(grouped.items.map((group) => [group.revision, group.description])).toEqual([
      ['rev-2', 'Newer'],
      ['rev-1', undefined],
      ['rev-1', undefined],
    ]);
    expect(grouped.items[0]?.files[0]?.operations).toEqual(['materialize']);
    expect([grouped.wikiCount, grouped.skillCount, grouped.totalReads]).toEqual([2, 1, 3]);
  });

  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [3 * 1024 * 1024, '3.0 MB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatKnowledgeBytes(bytes)).toBe(text));

  it('asks at most 20 distinct non-empty task ids', () => {
    const ids = ['', ...Array.from({ length: 25 }, (_, n) => uuid(n)), uuid(0)];
    expect(knowledgeTaskIDs(ids)).toEqual(Array.from({ length: 20 }, (_, n) => uuid(n)));
  });
});

const reply = (text: string, extra: Partial<TaskMessage> = {}): TaskMessage => ({
  id: `m-${text}`, role: 'assistant', text, requestID: uuid(5), inputFiles: [], truncated: false, ...extra,
});

describe('step executions', () => {
  const localA = makeTask({ id: uuid(901), messages: [reply('first'), reply('newest'), reply('  ')] });
  const localB = makeTask({ id: uuid(902), approvals: [{ id: 'a', permission: 'bash', metadata: {}, patterns: [] }], messages: [reply('b')] });
  const remote = remoteTask({ id: uuid(903), executionState: 'running', executionSummary: 'remote work' });
  const value = workflow({
    steps: [
      stepWith('a', [{ executionID: uuid(901), phase: 'running', updatedAt: '2025-01-01T00:00:03.000Z' }], { state: 'running' }),
      stepWith('b', [{ executionID: uuid(902), phase: 'running', updatedAt: '2025-01-01T00:00:01.000Z' }], { state: 'running' }),
      stepWith('c', [{ executionID: uuid(903), kind: 'remote', phase: 'running', updatedAt: '2025-01-01T00:00:02.000Z' }], { state: 'running' }),
      stepWith('d', []),
    ],
  });
  const data = makeBootstrap({ tasks: [localA, localB], network: network({ remoteTasks: [remote] }) });

  it('picks each started step with its task and orders live texts by replies, then time', () => {
    const executions = currentStepExecutions(value, data);
    expect(executions.map((execution) => [execution.step.id, Boolean(execution.local ?? execution.remote)])).toEqual([
      ['a', true],
      ['b', true],
      ['c', true],
    ]);
    expect(executionsAwaitingReply(executions, 'running').map((execution) => execution.step.id)).toEqual(['b']);
    expect(liveExecutionTexts(executions, 'running').map(({ execution, text }) => [execution.step.id, text])).toEqual([
      ['b', 'b'],
      ['a', 'newest'],
    ]);
    expect(currentStepExecutions(value, data, true)).toEqual([]);
  });

  it('gives a stopped workflow nothing awaiting a reply and no live texts', () => {
    const executions = currentStepExecutions(value, data);
    expect(executionsAwaitingReply(executions, 'stopped')).toEqual([]);
    expect(liveExecutionTexts(executions, 'stopped')).toEqual([]);
  });
});

describe('recovery texts', () => {
  it.each([
    [17_179_869_184, '16 GiB'],
    [9_126_805_504, '8.5 GiB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatGiB(bytes)).toBe(text));

  it.each([
    [{ code: 'node_offline' }, '当前未连接到设备'],
    [{ code: 'software_unknown', software: 'ffmpeg' }, 'ffmpeg 的可用状态待确认'],
    [{ code: 'something_else' }, ''],
    [{ hardware: { requirement: 'minimumMemoryBytes', required: 17_179_869_184, reported: null } }, '内存容量：要求 16 GiB，报告 待确认'],
    [{ hardware: { requirement: 'gpu', required: true, reported: false } }, 'GPU：要求 有，报告 无'],
  ])('reason %j reads %s', (reason, text) => expect(placementReasonText(reason)).toBe(text));

  it.each([
    ['running', true, '正在分析与规划'],
    ['paused', true, '已暂停派发'],
    ['running', false, '正在执行'],
    ['toString', false, ''],
  ])('phase %s (planning %s) reads %s', (phase, planning, text) => expect(diagnosticPhaseText(phase, planning)).toBe(text));

  it.each([
    [{ phase: 'dependency', recovery: 'user_action' }, '前置步骤尚未完成，请查看其失败或停止记录。'],
    [{ phase: 'dependency' }, ''],
    [{ phase: 'dispatching' }, '正在核对原执行，不会因此创建另一份执行。'],
    [{ phase: 'running' }, ''],
  ])('hint of %j', (step, text) => expect(recoveryHint(step)).toBe(text));

  it.each([
    ['placement with one qualifying device', { phase: 'placement', nodes: [{ nodeID: 'a', reasons: [] }, { nodeID: 'b', reasons: [{ code: 'node_offline' }] }] }, false],
    ['placement without one', { phase: 'placement', nodes: [{ nodeID: 'b', reasons: [{ code: 'node_offline' }] }] }, true],
    ['held', { phase: 'held', nodes: [] }, true],
    ['queued', { phase: 'queued', nodes: [] }, false],
  ])('%s is shown: %s', (_name, step, shown) => expect(diagnosticNeedsAttention({ stepID: 's', dependencies: [], ...step })).toBe(shown));
});
