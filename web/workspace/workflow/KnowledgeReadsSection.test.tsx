import { render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { uuid } from '../records/test-support/records';
import type { KnowledgeReadEntry } from './knowledge-reads';
import { KnowledgeReadsSection } from './KnowledgeReadsSection';

const api = vi.hoisted(() => ({ paths: [] as string[], entries: [] as unknown[] }));
vi.mock('../../shell/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/api')>()),
  apiRequest: async (path: string) => {
    api.paths.push(path);
    return { entries: api.paths.length === 1 ? api.entries : [], nextOffset: null };
  },
}));

/** A read of `guide.md` (500 characters) from `offset` to `nextOffset` (null: to its end), of 512 bytes. */
function read(offset: number, nextOffset: number | null): KnowledgeReadEntry {
  return {
    id: `r${offset}`, reference: { id: 'e1', nodeID: 'n1', brainID: null }, kind: 'memory', name: 'Guide', revision: 'rev-1',
    file: 'guide.md', operation: 'read', offset, nextOffset, totalCharacters: 500, contentBytes: 512, at: '2025-01-01T00:00:00.000Z',
  };
}

const draw = (taskIDs: string[]) => render(<KnowledgeReadsSection taskIDs={taskIDs} revision="1" nodeName={(id) => id} brainName={() => undefined} />);

beforeEach(() => {
  api.paths.length = 0;
  api.entries = [];
});

describe("a conversation's knowledge reads", () => {
  it.each([
    ['0–100, 100–250 and 400–500', [read(0, 100), read(100, 250), read(400, null)], '已读片段', '1.5 KB'],
    ['the same and 250–400', [read(0, 100), read(100, 250), read(400, null), read(250, 400)], '已读完整', '2.0 KB'],
  ])('read %s of 500 characters: "%s", %s in all', async (_name, entries, state, size) => {
    api.entries = entries;
    draw([uuid(1)]);
    const file = (await screen.findByText('guide.md')).closest('li')!;
    expect(file.textContent).toContain(state);
    expect(screen.getByText(size)).toBeTruthy();
  });

  it('shows a read file\'s reordering character as a code', async () => {
    api.entries = [{ ...read(0, null), file: 'guide\u202Edm.exe' }];
    draw([uuid(1)]);
    const path = await screen.findByText('guide<U+202E>dm.exe');
    expect(path.closest('li')!.textContent).not.toContain('\u202E');
  });

  it('says it is busy until the reads arrive', async () => {
    api.entries = [read(0, null)];
    draw([uuid(1)]);
    expect(screen.getByText('正在加载读取记录…').getAttribute('aria-busy')).toBe('true');
    await screen.findByText('guide.md');
    expect(document.querySelector('[aria-busy="true"]')).toBeNull();
  });

  it('asks the reads of at most 20 of its tasks', async () => {
    const ids = Array.from({ length: 25 }, (_, n) => uuid(n));
    draw(ids);
    await waitFor(() => expect(api.paths).toHaveLength(20));
    expect(api.paths).toEqual(ids.slice(0, 20).map((id) => `/tasks/${id}/context/knowledge`));
    expect(await screen.findByText('本次任务本机执行尚未记录按需读取的 Wiki 或 Skill。')).toBeTruthy();
  });
});
