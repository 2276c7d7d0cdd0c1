import { describe, expect, it } from 'vitest';

import { parseRequest } from './markdown-parse';
import { plainTree } from './plain-tree';
import { STEP_CHARACTERS } from './text-steps';

const block = (source: string) => ({ kind: 'block' as const, source });
const items = (text: string, start: number | null = null, loose = false) => ({ kind: 'items' as const, items: text, start, loose });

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

describe('the tree of a run of list items of one plain line each', () => {
  it.each([
    ['a listing of files', items('- f0.txt\n- f1.txt\n- notes about it.md')],
    ['other bullets', items('* one\n* two')],
    ['a loose list', items('+ one\n\n+ two\n+ three', null, true)],
    ['a loose list, this run without a blank line', items('- one\n- two', null, true)],
    ['an ordered list from 1', items('1. one\n2. two', 1)],
    ['a later run of an ordered list', items('101) one\n102) two', 101)],
    ['an ordered loose list', items('7. one\n\n8. two', 7, true)],
  ])('is the one the parser gives: %s', (_case, request) => {
    expect(plainTree(request)).toEqual(parseRequest(request));
  });

  it.each([
    ['markup in an item', items('- f0.txt\n- *f1*.txt')],
    ['an address', items('- www.example.com\n- f1.txt')],
    ['more than one space after the marker', items('- f0.txt\n-   f1.txt')],
    ['a tab after the marker', items('-\tf0.txt')],
    ['another bullet, which starts another list', items('- f0.txt\n* f1.txt')],
    ['an item that starts with a digit', items('- 2024.txt')],
    ['a blank line in a tight list', items('- f0.txt\n\n- f1.txt')],
    ['a context of definitions', { ...items('- f0.txt'), context: { definitions: '[a]: b' } }],
  ])('is left to the parser for %s', (_case, request) => {
    expect(plainTree(request)).toBeUndefined();
  });
});
