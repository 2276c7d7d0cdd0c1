// The English table has no plural forms, so each row must read right for any number it is given,
// and no Chinese punctuation may be left in it.
import { describe, expect, it } from 'vitest';

import { uiMessagesEn } from './messages';

const NUMBER_SLOTS = ['count', 'done', 'total', 'current', 'checks', 'n', 'number'];
const fill = (text: string) => text.replace(/\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g, (_, name: string) => (NUMBER_SLOTS.includes(name) ? '1' : 'X'));
// "1 files", "1 handoffs", "1 active tasks": a plural noun right after the number.
const PLURAL_AFTER_ONE = /\b1 (?:[a-z-]+ ){0,2}?[a-z-]*[^s\W]s\b/;
const CHINESE_PUNCTUATION = /[：，；。、（）「」！？]/;

describe('the English message table', () => {
  const rows = Object.entries(uiMessagesEn);

  it('reads right for a count of 1 in every row with a number slot', () => {
    const wrong = rows
      .filter(([key]) => NUMBER_SLOTS.some((slot) => key.includes(`{{${slot}}}`)))
      .map(([key, english]) => [key, fill(english)])
      .filter(([, english]) => PLURAL_AFTER_ONE.test(english!));
    expect(wrong).toEqual([]);
  });

  it('holds no Chinese punctuation', () => {
    expect(rows.filter(([, english]) => CHINESE_PUNCTUATION.test(english))).toEqual([]);
  });

  it.each([
    ['1 files', true],
    ['Backed up 1 / 1 files', true],
    ['1 active tasks', true],
    ['Files: 1', false],
    ['Round 1 · Latest', false],
    ['1 waiting to run', false],
    ['1 process', false],
  ])('finds a plural after one in %j: %s', (text, found) => {
    expect(PLURAL_AFTER_ONE.test(text)).toBe(found);
  });
});
