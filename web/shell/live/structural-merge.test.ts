import { describe, expect, it } from 'vitest';

import { structuralMerge } from './structural-merge';

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

const snapshot = () => ({
  user: { id: 'u1', name: 'Ann' },
  tasks: [
    { id: 't1', title: 'One', messages: [{ id: 'm1', text: 'hi' }] },
    { id: 't2', title: 'Two', messages: [{ id: 'm2', text: 'yo' }] },
  ],
});

describe('structuralMerge', () => {
  it('returns the previous object for equal content', () => {
    const previous = snapshot();
    expect(structuralMerge(previous, snapshot())).toBe(previous);
  });

  it('rebuilds only the path to a change and reuses every unchanged part', () => {
    const previous = snapshot();
    const changed = { ...snapshot(), tasks: [{ ...snapshot().tasks[0]!, title: 'Renamed' }, snapshot().tasks[1]!] };
    deepFreeze(changed); // the merge must never modify the next value

    const merged = structuralMerge(previous, changed);
    expect(merged).toEqual(changed);
    expect(merged).not.toBe(previous);
    expect(merged.user).toBe(previous.user);
    expect(merged.tasks).not.toBe(previous.tasks);
    expect(merged.tasks[1]).toBe(previous.tasks[1]);
    expect(merged.tasks[0]).not.toBe(previous.tasks[0]);
    expect(merged.tasks[0]!.messages).toBe(previous.tasks[0]!.messages);
  });

  it('keeps the reused prefix of a shortened or grown array', () => {
    const previous = [{ a: 1 }, { b: 2 }, { c: 3 }];
    const shorter = structuralMerge(previous, [{ a: 1 }, { b: 2 }]);
    expect(shorter).toEqual([{ a: 1 }, { b: 2 }]);
    expect(shorter[0]).toBe(previous[0]);
    const longer = structuralMerge(previous, [{ a: 1 }, { b: 2 }, { c: 3 }, { d: 4 }]);
    expect(longer).toHaveLength(4);
    expect(longer[2]).toBe(previous[2]);
  });

  it.each([
    ['an object against an array', { 0: 'x' }, ['x']],
    ['an array against an object', ['x'], { 0: 'x' }],
    ['dates', new Date(0), new Date(0)],
    ['an object without prototype', Object.assign(Object.create(null), { a: 1 }), { a: 1 }],
    ['null against an object', null, { a: 1 }],
    ['an object against a number', { a: 1 }, 7],
  ])('returns the next value for %s', (_name, previous, next) => {
    expect(structuralMerge(previous, next)).toBe(next);
  });

  it('treats a renamed key as a change even when both values are undefined', () => {
    const previous = { a: undefined } as Record<string, unknown>;
    const next = { b: undefined } as Record<string, unknown>;
    const merged = structuralMerge(previous, next);
    expect(Object.keys(merged)).toEqual(['b']);
  });

  it('sees a removed key as a change', () => {
    const previous = { a: 1, b: 2 };
    expect(structuralMerge(previous, { a: 1 })).toEqual({ a: 1 });
  });

  it('keeps a "__proto__" key of parsed JSON as an own key of the copy', () => {
    const previous = JSON.parse('{"__proto__": {"x": 1}, "keep": {"y": 2}, "change": 1}');
    const next = JSON.parse('{"__proto__": {"x": 1}, "keep": {"y": 2}, "change": 2}');
    const merged = structuralMerge(previous, next);
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
    expect(Object.keys(merged)).toEqual(['__proto__', 'keep', 'change']);
    expect(merged.keep).toBe(previous.keep);
  });
});
