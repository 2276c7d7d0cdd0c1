import { afterEach, vi } from 'vitest';

import { knowledgeHistory, readMemory } from './knowledge-requests';
import { fakeService } from './test-support/fake-knowledge';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('entry ids in request paths', () => {
  test.each([
    ['6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b', '6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b'],
    ['../bootstrap', '..%2Fbootstrap'],
    ['a/b?c#d', 'a%2Fb%3Fc%23d'],
  ])('%j stays one segment (%s)', async (id, segment) => {
    const service = fakeService({});
    await Promise.allSettled([knowledgeHistory(id), readMemory(id)]);
    expect(service.calls.map((call) => call.path)).toEqual([`/knowledge/history/${segment}`, `/knowledge/memory/${segment}`]);
  });
});
