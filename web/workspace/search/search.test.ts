import { describe, expect, it } from 'vitest';

import { item, makeTask, remoteTask, step, stepWith, streamedMessage, uuid, workflow } from '../records/test-support/records';
import { splitHighlights } from './highlights';
import {
  enterTarget,
  historyCountLine,
  historySearchState,
  isGroupExpanded,
  noHistoryFilters,
  searchMatchOnOpen,
  visibleConversations,
} from './history-search';
import { preferredHit, searchHits, searchPlaceLabel, searchSnippet } from './search-hits';
import { searchIndex, searchSegments } from './search-segments';

const kinds = (segments: readonly { target: { kind: string }; round?: number }[]) =>
  segments.map((each) => `${each.target.kind}${each.round ?? ''}`);

describe('search segments', () => {
  it('walks each round of a workflow, then its queued messages', () => {
    const flow = workflow({
      title: 'Plan',
      description: 'second ask',
      roundRequestID: uuid(2),
      state: 'completed',
      summary: 'why',
      planner: stepWith('planner', [{ outcome: { kind: 'completed', summary: 'planned' } }]),
      steps: [stepWith('s', [{ phase: 'failed', summary: 'broke' }, { outcome: { kind: 'completed', summary: 'done' } }])],
      rounds: [{ requestID: uuid(100), description: 'first ask', planVersion: 1, planner: step('p0'), steps: [] }],
      messages: [
        { requestID: uuid(2), state: 'queued', text: 'second ask', inputFiles: [] },
        { requestID: uuid(3), state: 'queued', text: 'later', inputFiles: [] },
      ],
    });
    const segments = searchSegments(item({ key: `workflow:${uuid(1)}`, title: 'Plan', workflow: flow }));
    expect(kinds(segments)).toEqual(['title', 'requirement1', 'plan1', 'requirement2', 'response2', 'plan2', 'step2', 'step2', 'queued']);
    expect(segments[1]!.target.roundID).toBe(uuid(100));
    expect(segments[4]!.id).toBe(JSON.stringify(['response', uuid(2), 's', 2, '']));
    expect(segments.slice(6, 8).map((each) => each.text)).toEqual(['planned', 'broke']);
    expect(segments[8]!.target.messageID).toBe(uuid(3));
  });

  it('takes the assistant messages of a local task, and the summary without one', () => {
    const local = item({
      description: 'ask',
      localTask: makeTask({ messages: [{ id: 'u', role: 'user', text: 'ask' }, streamedMessage('a', 'answer'), streamedMessage('b', '  ')] }),
    });
    expect(kinds(searchSegments(local))).toEqual(['title', 'requirement', 'message']);
    const remote = item({ description: 'ask', remote: remoteTask({ executionSummary: 'remote answer', executionState: 'completed' }) });
    expect(searchSegments(remote).at(-1)).toMatchObject({ text: 'remote answer', target: { kind: 'summary' } });
  });
});

describe('matching', () => {
  const rows = [
    item({ key: 'a', title: 'C++ [draft] notes', description: 'Cplus' }),
    item({ key: 'b', title: 'Quiet', description: 'about a-b ranges' }),
    item({ key: 'c', title: 'Other', description: 'nothing' }),
  ];
  const index = searchIndex(rows, (row) => ({ device: row.key === 'c' ? 'Studio Mac' : 'Laptop', directory: '' }));

  it.each([
    ['+', ['a']],
    ['[', ['a']],
    ['  a-B ', ['b']],
    ['studio', ['c']],
    ['   ', []],
    ['.*', []],
  ])('%j finds %j', (query, keys) => {
    expect([...searchHits(index, query).keys()]).toEqual(keys);
  });

  it('takes the first match of each segment and prefers one inside the transcript', () => {
    const hits = searchHits(index, 'c')!.get('a')!;
    expect(hits.map((hit) => [hit.target.kind, hit.start])).toEqual([['title', 0], ['requirement', 0]]);
    expect(preferredHit(hits)?.target.kind).toBe('requirement');
    const deviceOnly = searchHits(index, 'studio').get('c')!;
    expect(preferredHit(deviceOnly)?.target.kind).toBe('device');
  });

  it('highlights a query with a hyphen or a bracket as typed', () => {
    expect(splitHighlights('x a-b [y]', 'A-B')).toEqual([{ text: 'x ', hit: false }, { text: 'a-b', hit: true }, { text: ' [y]', hit: false }]);
    expect(splitHighlights('x [y]', '[y]').filter((piece) => piece.hit)).toHaveLength(1);
  });
});

describe('snippets and places', () => {
  const emoji = '😀';
  const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/u;
  it.each([
    ['whole text', { text: 'ab  cd\nef', start: 0, end: 2 }, 42, 'ab cd ef'],
    ['cut both ends', { text: '0123456789abc', start: 5, end: 6 }, 2, '…34567…'],
    ['a pair at the start', { text: `${emoji}xyz`, start: 3, end: 4 }, 2, `${emoji}xyz`],
    ['a pair at the end', { text: `ab${emoji}c`, start: 0, end: 1 }, 2, `ab${emoji}…`],
  ])('%s', (_name, hit, width, expected) => {
    expect(searchSnippet(hit, width)).toBe(expected);
  });

  it('never leaves half of a pair at either end', () => {
    const text = `${emoji.repeat(30)}match${emoji.repeat(30)}`;
    const start = text.indexOf('match');
    for (let width = 1; width < 12; width += 1) {
      const snippet = searchSnippet({ text, start, end: start + 5 }, width);
      expect(snippet).not.toMatch(loneSurrogate);
    }
  });

  it.each([
    [{ round: 2, target: { kind: 'step' as const, attempt: 3 } }, '第 2 轮 · 步骤结果 · 第 3 次执行'],
    [{ target: { kind: 'device' as const } }, '设备名称'],
    [{ round: 1, target: { kind: 'requirement' as const } }, '第 1 轮 · 需求正文'],
  ])('%j reads %s', (hit, label) => {
    expect(searchPlaceLabel(hit)).toBe(label);
  });
});

describe('history search', () => {
  const rows = [item({ key: 'a', title: 'Alpha' }), item({ key: 'b', title: 'Beta' })];
  const index = searchIndex(rows);

  it('shows everything and no count line for a blank query', () => {
    const state = historySearchState('   ', '');
    expect(state).toEqual({ query: '', settled: true, searching: false });
    expect(visibleConversations(rows, noHistoryFilters, { query: state.query, matches: null }, () => false, String)).toEqual(rows);
    expect(historyCountLine(state, 2)).toBeNull();
  });

  it('does nothing on Enter until the deferred query has caught up', () => {
    const typing = historySearchState('Beta', 'Bet');
    expect(typing.settled).toBe(false);
    expect(historyCountLine(typing, 1)).toBe('正在搜索…');
    expect(enterTarget(typing, rows)).toBeUndefined();
    const settled = historySearchState(' Beta ', 'Beta');
    const visible = visibleConversations(rows, noHistoryFilters, { query: settled.query, matches: searchHits(index, settled.query) }, () => false, String);
    expect(visible.map((row) => row.key)).toEqual(['b']);
    expect(historyCountLine(settled, visible.length)).toBe('找到 1 条会话');
    expect(enterTarget(settled, visible)?.key).toBe('b');
  });

  it('keeps drafts only when asked', () => {
    const drafts = { ...noHistoryFilters, draftsOnly: true };
    expect(visibleConversations(rows, drafts, { query: '', matches: null }, (key) => key === 'a', String).map((row) => row.key)).toEqual(['a']);
  });

  it('opens every group while searching and restores the collapsed ones after', () => {
    const collapsed = new Set(['g']);
    expect(isGroupExpanded('g', collapsed, historySearchState('x', 'x'))).toBe(true);
    expect(isGroupExpanded('g', collapsed, historySearchState('', ''))).toBe(false);
    expect(isGroupExpanded('h', collapsed, historySearchState('', ''))).toBe(true);
  });

  it('opens a conversation at its preferred hit once settled', () => {
    const hits = searchHits(index, 'alp').get('a');
    expect(searchMatchOnOpen('a', hits, historySearchState('alp', 'alp'), 7)).toEqual({
      key: 'a',
      query: 'alp',
      id: JSON.stringify(['title', '', '', 0, '']),
      revision: 7,
    });
    expect(searchMatchOnOpen('a', hits, historySearchState('alph', 'alp'), 7)).toBeNull();
    expect(searchMatchOnOpen('b', undefined, historySearchState('alp', 'alp'), 7)).toBeNull();
  });
});
