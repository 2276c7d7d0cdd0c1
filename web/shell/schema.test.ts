import { afterEach, describe, expect, it, vi } from 'vitest';

import { z } from './schema';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the schema library as the page sets it up', () => {
  it('builds and runs object schemas without compiling code', () => {
    const compile = vi.spyOn(globalThis, 'Function');
    const record = z.object({ id: z.string(), count: z.number().int() });
    expect(record.parse({ id: 'a', count: 2 })).toEqual({ id: 'a', count: 2 });
    expect(record.safeParse({ id: 1 }).success).toBe(false);
    expect(compile).not.toHaveBeenCalled();
  });
});
