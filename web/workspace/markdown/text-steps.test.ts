import { describe, expect, it } from 'vitest';

import { cutPlainText, nextDrawn, plainParagraph } from './text-steps';

describe('drawing steps of a long text', () => {
  it.each([
    [[5, 5, 5], 0, 10, 2],
    [[5, 5, 5], 2, 10, 3],
    [[50, 5], 0, 10, 1],
    [[5, 50], 1, 10, 2],
    [[5], 1, 10, 1],
  ])('parts %j drawn %i, budget %i: %i after a step', (lengths, drawn, budget, next) => {
    expect(nextDrawn(lengths, drawn, budget)).toBe(next);
  });

  it('cuts plain text at line breaks or spaces into pieces within the budget, losing nothing', () => {
    const text = Array.from({ length: 500 }, (_, index) => `word${index}${index % 7 === 6 ? '\n' : ' '}`).join('').trim();
    const pieces = cutPlainText(text, 100);
    expect(pieces.join('')).toBe(text);
    expect(Math.max(...pieces.map((piece) => piece.length))).toBeLessThanOrEqual(100);
    expect(pieces.slice(0, -1).every((piece) => /[ \n]$/.test(piece))).toBe(true);
    expect(cutPlainText('x'.repeat(250), 100)).toEqual(['x'.repeat(100), 'x'.repeat(100), 'x'.repeat(50)]);
  });

  it.each([
    ['prose over lines, with blank lines around', '\nPlain words, and more: (many) of them.\nNext line é 中文！\n\n', 'Plain words, and more: (many) of them.\nNext line é 中文！'],
    ['emphasis', 'Some *words*', null],
    ['a code span', 'Some `code`', null],
    ['a link', 'Some [link](x)', null],
    ['a web address', 'See www.example.com today', null],
    ['a full address', 'See https:// later', null],
    ['an e-mail address', 'Mail a@b.example', null],
    ['a hard line break', 'Line  \nnext', null],
    ['a list item', 'Intro\n- item', null],
    ['a numbered line', '1. item', null],
    ['a heading underline', 'Title\n===', null],
    ['an indented line', 'Para\n    more', null],
    ['an entity', 'A &amp; B', null],
  ])('reads %s as plain text or not', (_case, block, text) => {
    expect(plainParagraph(block)).toBe(text);
  });
});
