import { describe, expect, it } from 'vitest';

import { brainTask, item, remoteTask, stepWith, uuid, workflow } from '../records/test-support/records';
import { buildConversationExport, exportFileName, exportText, fenced } from './conversation-export';

const AT = '2026-12-14T00:30:00.000Z';

function round(n: number, summary: string) {
  return {
    requestID: uuid(200 + n),
    description: `要求 ${n}`,
    planVersion: 1,
    planner: stepWith('planner', [{}]),
    steps: [stepWith(`s${n}`, [{ summary }], { checkpoint: summary })],
    state: 'completed',
  };
}

describe('building the export', () => {
  it('exports two earlier rounds and the current one, with the queued requests apart', () => {
    const queued = { requestID: uuid(300), state: 'queued', text: '下一步', inputFiles: [{ id: 'f', name: 'a.txt', bytes: 3, mime: 'text/plain' }] };
    const value = buildConversationExport(
      item({
        key: 'workflow:w',
        title: '周报',
        workflow: workflow({
          state: 'completed',
          rounds: [round(1, '第一轮结果'), round(2, '第二轮结果')],
          roundRequestID: uuid(100),
          description: '要求 3',
          steps: [stepWith('s3', [{ summary: '第三轮结果' }], { checkpoint: '第三轮结果' })],
          messages: [queued],
        }),
      }),
      AT,
    );
    expect(value.coverage).toBe('workflow-rounds');
    expect(value.rounds.map((each) => each.number)).toEqual([1, 2, 3]);
    expect(value.rounds.map((each) => each.entries[0]!.text)).toEqual(['要求 1', '要求 2', '要求 3']);
    expect(value.rounds[0]!.entries.some((entry) => entry.kind === 'response')).toBe(true);
    expect(value.queuedRequests).toEqual([{ kind: 'queued-request', text: '下一步', attachments: [{ name: 'a.txt', bytes: 3, mime: 'text/plain' }] }]);
    const markdown = exportText(value, 'markdown');
    expect(markdown).toContain('## 第 3 轮');
    expect(markdown.indexOf('## 待执行消息')).toBeGreaterThan(markdown.indexOf('## 第 3 轮'));
    expect(value.limitations).not.toContain('no-response-recorded');
  });

  it.each([
    ['a remote task without a summary', item({ key: 'remote:r', remote: remoteTask({ executionSummary: '' }) }), 'request-only', ['remote-transcript-unavailable', 'no-response-recorded']],
    ['a remote task with a summary', item({ key: 'remote:r', remote: remoteTask({ executionState: 'completed', executionSummary: '完成了' }) }), 'summary-only', ['remote-transcript-unavailable']],
    ['a Brain task', item({ key: 'brain:b', brainTask: brainTask({ status: 'completed', executionSummary: '好' }) }), 'summary-only', ['remote-transcript-unavailable']],
  ])('%s', (_name, conversation, coverage, extra) => {
    const value = buildConversationExport(conversation, AT);
    expect(value.coverage).toBe(coverage);
    expect(value.limitations).toEqual(['visible-records-only', 'no-tool-payloads', 'attachment-metadata-only', ...extra]);
  });

  it('refuses a time that does not parse', () => {
    expect(() => buildConversationExport(item(), 'not a time')).toThrow('Invalid export timestamp');
  });
});

describe('export text and file name', () => {
  it('fences a text with five backticks in six, and at least three', () => {
    expect(fenced('a ````` b')).toBe('``````text\na ````` b\n``````');
    expect(fenced('plain\n')).toBe('```text\nplain\n```');
  });

  it('escapes the title and pretty-prints JSON with a final line feed', () => {
    const value = buildConversationExport(item({ title: 'a*b\n#c' }), AT);
    expect(exportText(value, 'markdown').split('\n')[0]).toBe('# a\\*b \\#c');
    expect(exportText(value, 'json').endsWith('}\n')).toBe(true);
    expect(JSON.parse(exportText(value, 'json')).schemaVersion).toBe(1);
  });

  it.each([
    ['slash, colon and question mark', 'a/b:c?d', 'markdown', AT, 'tarnwey-a-b-c-d-2026-12-14.md'],
    ['trailing dots and runs of space', '  notes  of   day...  ', 'json', AT, 'tarnwey-notes of day-2026-12-14.json'],
    ['an empty title', '???'.replace(/\?/g, ' '), 'markdown', AT, 'tarnwey-conversation-2026-12-14.md'],
    ['a time that is no date text', 'x', 'markdown', 'Mon, 14 Dec 2026 00:30:00 GMT', 'tarnwey-x-export.md'],
  ] as const)('%s', (_name, title, format, at, expected) => {
    expect(exportFileName(title, format, at)).toBe(expected);
  });

  it('cuts 100 Chinese characters to 46 (140 bytes)', () => {
    const name = exportFileName('汉'.repeat(100), 'markdown', AT);
    expect(name).toBe(`tarnwey-${'汉'.repeat(46)}-2026-12-14.md`);
  });
});
