import { describe, expect, it } from 'vitest';

import type { SearchHit } from '../search/search-hits';
import { findKey, neighbourMatch } from './find-rules';

const hit = (id: string): SearchHit => ({ id, text: id, start: 0, end: 1, target: { kind: 'message' } });
const three = [hit('a'), hit('b'), hit('c')];

describe('stepping through matches', () => {
  it.each([
    ['next from the last wraps to the first', 'c', 1, 'a'],
    ['previous from the first wraps to the last', 'a', -1, 'c'],
    ['next from the middle', 'b', 1, 'c'],
    ['next without an active match starts at the first', null, 1, 'a'],
    ['previous with a vanished match starts at the last', 'gone', -1, 'c'],
  ] as const)('%s', (_name, active, direction, expected) => {
    expect(neighbourMatch(three, active, direction)?.id).toBe(expected);
  });

  it('does nothing without matches', () => {
    expect(neighbourMatch([], 'a', 1)).toBeNull();
  });
});

describe('find keys', () => {
  const base = { key: 'f', shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, repeat: false, defaultPrevented: false };
  it.each([
    ['Ctrl+F', { ctrlKey: true }, false, 'open'],
    ['Meta+F', { metaKey: true }, false, 'open'],
    ['Ctrl+Shift+F belongs to the history search', { ctrlKey: true, shiftKey: true }, false, null],
    ['Ctrl+Alt+F', { ctrlKey: true, altKey: true }, false, null],
    ['F3 with the bar active', { key: 'F3' }, true, 'next'],
    ['Shift+F3 with the bar active', { key: 'F3', shiftKey: true }, true, 'previous'],
    ['F3 without an open bar', { key: 'F3' }, false, null],
    ['Ctrl+F3', { key: 'F3', ctrlKey: true }, true, null],
    ['a repeated Ctrl+F', { ctrlKey: true, repeat: true }, false, null],
  ] as const)('%s', (_name, change, active, expected) => {
    expect(findKey({ ...base, ...change }, active)).toBe(expected);
  });
});
