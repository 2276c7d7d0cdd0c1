import { describe, expect, it } from 'vitest';

import { parseRequest } from './markdown-parse';
import { plainTree } from './plain-tree';
import { STEP_CHARACTERS } from './text-steps';

const block = (source: string) => ({ kind: 'block' as const, source });

describe('the tree of a short block of plain text', () => {
  it.each([
    ['one line', 'Paragraph 12: the tide stays.'],
    ['lines, with blank lines around', '\nPlain words, and more: (many) of them.\nNext line é 中文！\n\n'],
    ['punctuation that starts no markup', "It's 5 o'clock; 3/4 done, 100% sure? Yes! (Maybe.) \"Quoted\" - dash, and a+b."],
    ['tabs within a line', 'Left\tand\tright'],
  ])('is the one the parser gives: %s', (_case, source) => {
    expect(plainTree(block(source))).toEqual(parseRequest(block(source)));
  });

  it.each([
    ['markup', 'Some *words*'],
    ['a table row', 'a | b'],
    ['a NUL, which the parser replaces', 'Plain\0words'],
    ['a long paragraph, drawn in steps of its own', `Plain ${'words '.repeat(STEP_CHARACTERS / 6)}`],
  ])('is left to the parser for %s', (_case, source) => {
    expect(plainTree(block(source))).toBeUndefined();
  });
});
