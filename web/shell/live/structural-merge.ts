// Keeps every unchanged part of the previous snapshot so that views comparing by identity skip
// work. Only arrays and plain objects are walked; anything else is taken from the next value.

import { hasOwnKey, setOwnValue } from '../own-key';

type Container = Record<string, unknown> | unknown[];

function isContainer(value: unknown): value is Container {
  return typeof value === 'object' && value !== null;
}

function isPlainObject(value: object): boolean {
  return Object.getPrototypeOf(value) === Object.prototype;
}

export function structuralMerge<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next) || !isContainer(previous) || !isContainer(next)) return next;
  const arrays = Array.isArray(previous);
  if (arrays !== Array.isArray(next)) return next;
  if (!arrays && (!isPlainObject(previous) || !isPlainObject(next))) return next;

  const before = previous as Record<string, unknown>;
  const after = next as Record<string, unknown>;
  const keys = arrays ? Array.from((next as unknown[]).keys(), String) : Object.keys(after);
  const beforeCount = arrays ? (previous as unknown[]).length : Object.keys(before).length;

  let unchanged = keys.length === beforeCount;
  let reused = false;
  const merged: unknown[] = [];
  for (const key of keys) {
    const present = hasOwnKey(before, key);
    const child = present ? structuralMerge(before[key], after[key]) : after[key];
    merged.push(child);
    // A key the previous value lacks is a change even when both children read as undefined.
    if (!present || child !== before[key]) unchanged = false;
    if (present && child !== after[key]) reused = true;
  }
  if (unchanged) return previous as T;
  if (!reused) return next;

  if (arrays) return merged as T;
  const copy: Record<string, unknown> = {};
  keys.forEach((key, index) => setOwnValue(copy, key, merged[index]));
  return copy as T;
}
