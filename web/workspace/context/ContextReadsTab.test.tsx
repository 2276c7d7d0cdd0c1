import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { KnowledgeReadEntry } from './context-records';
import { ContextReadsTab } from './ContextReadsTab';

const entry: KnowledgeReadEntry = {
  id: 'r1', reference: { id: 'e1', nodeID: 'n1', brainID: 'b1' }, kind: 'skill', name: 'Guide', revision: 'rev-1',
  file: 'guide\u202Edm.exe', operation: 'read', offset: 0, nextOffset: null, totalCharacters: null, contentBytes: 512, at: '2025-01-01T00:00:00.000Z',
};

describe('the knowledge reads of an execution', () => {
  it("shows a read file's reordering character as a code", () => {
    const run = { id: 't1', title: 'Task', records: [], knowledge: { entries: [entry], nextOffset: null } };
    const { container } = render(
      <ContextReadsTab reads={[]} runs={[run]} nodeName={(id) => id} brains={[]} disabled={false} formatTime={(time) => time} formatBytes={String} loadMore={() => undefined} />,
    );
    const meta = container.querySelector('.context-meta')!.textContent!;
    expect(meta).not.toContain('\u202E');
    expect(meta).toContain('guide<U+202E>dm.exe · ');
  });
});
