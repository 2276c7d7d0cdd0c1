import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { parseRequest } from './markdown-parse';
import { MarkdownMessage } from './MarkdownMessage';
import { TABLE_CHUNK_ROWS } from './table-chunks';
import { fakeThreadParser } from './test-support/fake-thread';

describe('a long table whose rows cannot be parsed', () => {
  it('is drawn as its text, and the blocks around it as markdown', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // A chunk's parse that fails, as one that overflows the stack would.
    const thread = fakeThreadParser(() => false, (request) => (request.kind === 'rows' ? null : parseRequest(request)));
    try {
      const rows = Array.from({ length: TABLE_CHUNK_ROWS + 1 }, (_, index) => `| ${index} | x |`);
      const table = `| n | cell |\n|---|---|\n${rows.join('\n')}`;
      const { container } = render(<MarkdownMessage text={`**before**\n\n${table}`} />);
      // Each task's updates are drawn before the next task runs.
      for (let task = 0; task < 10 && vi.getTimerCount() > 0; task += 1) {
        await act(async () => {
          await vi.advanceTimersToNextTimerAsync();
        });
      }
      expect(container.querySelector('.markdown-table')).toBeNull();
      expect(container.querySelector('.markdown-plain')?.textContent).toBe(table);
      expect(container.querySelector('strong')?.textContent).toBe('before');
    } finally {
      thread.restore();
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });
});
