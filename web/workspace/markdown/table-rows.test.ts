import type { Element } from 'hast';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { hastText } from './hast-text';
import { INLINE_NESTING_LIMIT } from './markdown-nesting';
import { createTableRowsQueue, parseTableRows, type TableRowsAnswer } from './table-rows';
import { word } from './test-support/deep-shapes';

const head = '| n | cell | link |\n|--:|:--|:-:|';
const rows = [
  '| 1 | **bold** and `code \\| pipe` | [site](https://example.org) |',
  '| 2 | a &amp; b <b>raw</b> | ![chart](https://example.org/c.png) |',
  '| 3 | ~~gone~~ | www.example.org |',
  '| 4 | only one cell |',
];

describe('parseTableRows', () => {
  it('gives a chunk the rows it has inside the whole table, without source positions', () => {
    // The second half of a table is the same markdown as the chunk.
    const whole = parseTableRows(head, [...rows, ...rows].join('\n'));
    const chunk = parseTableRows(head, rows.join('\n'));
    expect(chunk).toHaveLength(4);
    expect(chunk).toEqual(whole.slice(4));
    expect(JSON.stringify(chunk)).not.toContain('position');
  });

  it('keeps the inline formatting, the alignment and the escaped pipe, and drops raw HTML', () => {
    const [first, second, , fourth] = parseTableRows(head, rows.join('\n'));
    const cells = (row: Element | undefined) => (row?.children ?? []).filter((node): node is Element => node.type === 'element');
    expect(cells(first).map((cell) => cell.properties.align)).toEqual(['right', 'left', 'center']);
    expect(JSON.stringify(cells(first)[1])).toContain('"tagName":"strong"');
    expect(JSON.stringify(cells(first)[1])).toContain('code | pipe');
    expect(hastText(cells(second)[1]!)).toBe('a & b raw');
    expect(JSON.stringify(cells(second)[1])).not.toContain('"tagName":"b"');
    // A short row is filled to the head's cells.
    expect(cells(fourth)).toHaveLength(3);
  });
});

describe('parseTableRows and nesting', () => {
  const deepCell = word(INLINE_NESTING_LIMIT + 1);
  it.each([
    ['a cell nested past the limit', [`| 1 | ${deepCell} | a |`], true],
    ['quote marks past the limit in a cell', [`| 1 | ${'>'.repeat(40)} | a |`], false],
    // Emphasis never spans two rows: an opening mark in each of many rows nests nothing.
    ['an unclosed mark in each of many rows', Array.from({ length: 60 }, (_, row) => `| ${row} | *open | a |`), false],
  ])('%s', (_case, lines, refused) => {
    const parse = () => parseTableRows(head, lines.join('\n'));
    if (refused) expect(parse).toThrow(RangeError);
    else expect(parse()).toHaveLength(lines.length);
  });
});

describe('createTableRowsQueue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('parses one chunk a task in the order asked, leaving out a cancelled one', () => {
    const answers: TableRowsAnswer[] = [];
    const take = createTableRowsQueue((answer) => answers.push(answer));
    take({ kind: 'parse', id: 1, head, rows: rows[0]! });
    take({ kind: 'parse', id: 2, head, rows: rows[1]! });
    take({ kind: 'parse', id: 3, head, rows: rows[2]! });
    expect(answers).toEqual([]);
    vi.advanceTimersToNextTimer();
    expect(answers.map((answer) => answer.id)).toEqual([1]);
    take({ kind: 'cancel', id: 2 });
    vi.runAllTimers();
    expect(answers.map((answer) => answer.id)).toEqual([1, 3]);
    expect(answers[1]?.rows).toEqual(parseTableRows(head, rows[2]!));
  });

  it('answers a chunk whose parse fails with no rows, and goes on', () => {
    const answers: TableRowsAnswer[] = [];
    const take = createTableRowsQueue((answer) => answers.push(answer));
    // Text that cannot be read as a string makes the parse throw.
    take({ kind: 'parse', id: 1, head, rows: Symbol('not text') as unknown as string });
    take({ kind: 'parse', id: 2, head, rows: rows[0]! });
    vi.runAllTimers();
    expect(answers.map((answer) => [answer.id, answer.rows === null])).toEqual([
      [1, true],
      [2, false],
    ]);
  });
});
