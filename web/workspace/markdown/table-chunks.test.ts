import { describe, expect, it } from 'vitest';

import { TABLE_CHUNK_ROWS, tableChunks } from './table-chunks';

const head = '| a | b |\n|:--|--:|';
const rows = (count: number, from = 1) => Array.from({ length: count }, (_, index) => `| ${from + index} | x |`);

describe('tableChunks', () => {
  it('cuts a long table into its head and chunks of rows, keeping what follows its blank line', () => {
    const block = [head, ...rows(250), '', '    indented after'].join('\n');
    const table = tableChunks(block, 100);
    expect(table?.head).toBe(head);
    expect(table?.rows).toEqual([rows(100).join('\n'), rows(100, 101).join('\n'), rows(50, 201).join('\n')]);
    expect(table?.after).toBe('    indented after');
  });

  it('draws whole only a table that fits in one chunk', () => {
    expect(tableChunks([head, ...rows(TABLE_CHUNK_ROWS)].join('\n'))).toBeNull();
    expect(tableChunks([head, ...rows(TABLE_CHUNK_ROWS + 1)].join('\n'))?.rows).toEqual([rows(TABLE_CHUNK_ROWS).join('\n'), rows(1, TABLE_CHUNK_ROWS + 1).join('\n')]);
  });

  it.each([
    ['a short table', [head, ...rows(100)].join('\n')],
    ['a table after a paragraph line', ['Intro', head, ...rows(300)].join('\n')],
    ['a header whose cells differ from the delimiter row', ['| a | b | c |', '|---|---|', ...rows(300)].join('\n')],
    ['a row without a pipe (a lazy row)', [head, ...rows(150), 'lazy', ...rows(150)].join('\n')],
    ['a row that starts a quote', [head, ...rows(150), '> | q |', ...rows(150)].join('\n')],
    ['an escaped pipe as the only one', ['a \\| b', '---', ...rows(300)].join('\n')],
  ])('leaves %s whole', (_case, block) => {
    expect(tableChunks(block, 100)).toBeNull();
  });
});
