import { afterEach, vi } from 'vitest';

import { knowledgeHistory, readKnowledgeSearchResult, readMemory } from './knowledge-requests';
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

describe('a Brain catalogue\'s search reply', () => {
  const sound = {
    id: 'r-1', brainID: 'b', nodeID: 'R'.repeat(32), nodeName: 'Build', kind: 'memory', name: 'remote', description: '',
    category: 'Ops', revision: 'c'.repeat(64), updatedAt: '2026-01-01T00:00:00.000Z',
  };

  test.each([
    ['a category of 240 characters', { ...sound, category: 'a'.repeat(240) }, true],
    ['a category longer than paths may be', { ...sound, category: 'a/'.repeat(100_000) }, false],
    ['no category', { ...sound, category: undefined }, false],
    ['a name that is no text', { ...sound, name: { text: 'remote' } }, false],
    ['no object', 'remote', false],
  ])('keeps an entry with %s: %s', (_case, entry, kept) => {
    expect(readKnowledgeSearchResult({ entries: [sound, entry], unavailable: [], next: null }).entries).toEqual(kept ? [sound, entry] : [sound]);
  });

  test('reads a reply of another shape as an empty last page', () => {
    expect(readKnowledgeSearchResult({ entries: 'all', unavailable: ['Laptop', 3], next: '20' })).toEqual({ entries: [], unavailable: ['Laptop'], next: null });
    expect(readKnowledgeSearchResult(null)).toEqual({ entries: [], unavailable: [], next: null });
  });
});
