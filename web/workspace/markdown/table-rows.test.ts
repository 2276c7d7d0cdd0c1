import type { Element } from 'hast';
import { describe, expect, it } from 'vitest';

import { hastText } from './hast-text';
import { parseRequest } from './markdown-parse';
import { measureTree, TREE_DEPTH_LIMIT } from './tree-depth';
import { parseTableRows } from './table-rows';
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
    const whole = parseTableRows(head, [...rows, ...rows].join('\n'))!;
    const chunk = parseTableRows(head, rows.join('\n'));
    expect(chunk).toHaveLength(4);
    expect(chunk).toEqual(whole.slice(4));
    expect(JSON.stringify(chunk)).not.toContain('position');
  });

  it('keeps the inline formatting, the alignment and the escaped pipe, and drops raw HTML', () => {
    const [first, second, , fourth] = parseTableRows(head, rows.join('\n'))!;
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
  it.each([
    ['a cell nested deeper than the page draws, drawn as its text', [`| 1 | ${word(TREE_DEPTH_LIMIT * 2)} | a |`]],
    ['a cell nested as deep as the page draws', [`| 1 | ${word(TREE_DEPTH_LIMIT - 10)} | a |`]],
    ['quote marks in a cell', [`| 1 | ${'>'.repeat(40)} | a |`]],
    // Emphasis never spans two rows: an opening mark in each of many rows nests nothing.
    ['an unclosed mark in each of many rows', Array.from({ length: 60 }, (_, row) => `| ${row} | *open | a |`)],
  ])('%s', (_case, lines) => {
    const parsed = parseTableRows(head, lines.join('\n'));
    expect(parsed).toHaveLength(lines.length);
    expect(measureTree({ type: 'root', children: parsed }).depth).toBeLessThanOrEqual(TREE_DEPTH_LIMIT);
    expect(hastText(parsed[0]!)).toContain(lines[0]!.includes('word') ? 'word' : 'a');
  });
});

describe('parseRequest', () => {
  it('answers rows as a root holding them, and null where the parse fails', () => {
    expect(parseRequest({ kind: 'rows', head, rows: rows[0]! })).toEqual({ type: 'root', children: parseTableRows(head, rows[0]!) });
    // Text that cannot be read as a string makes the parse throw.
    expect(parseRequest({ kind: 'rows', head, rows: Symbol('not text') as unknown as string })).toBeNull();
    expect(parseRequest({ kind: 'block', source: Symbol('not text') as unknown as string })).toBeNull();
  });
});
