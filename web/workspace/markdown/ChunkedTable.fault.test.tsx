import type { Root } from 'hast';
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { parseRequest } from './markdown-parse';
import { MarkdownMessage } from './MarkdownMessage';
import { TABLE_CHUNK_ROWS } from './table-chunks';
import { fakeThreadParser } from './test-support/fake-thread';

// A drawing step that fails on a table's parts, as a walk that overflows the stack would.
const drawing = vi.hoisted(() => ({ tablesFail: false }));
vi.mock('./draw-tree', async (original) => {
  const real = await original<typeof import('./draw-tree')>();
  const holdsRow = (tree: Root) => JSON.stringify(tree).includes('"tagName":"tr"');
  return {
    ...real,
    drawTree: (tree: Root, ...rest: [string, never]) => {
      if (drawing.tablesFail && holdsRow(tree)) throw new RangeError('Maximum call stack size exceeded');
      return real.drawTree(tree, ...rest);
    },
  };
});

/** Runs the page's tasks until none is left, each task's updates drawn before the next runs. */
async function everyTask() {
  for (let task = 0; task < 200 && vi.getTimerCount() > 0; task += 1) {
    await act(async () => {
      await vi.advanceTimersToNextTimerAsync();
    });
  }
}

const words = (text: string | null | undefined) => (text ?? '').replace(/\s+/g, ' ').trim();

describe('a long table that cannot be drawn', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    drawing.tablesFail = false;
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('whose rows cannot be parsed is drawn as its head\'s text and its rows\' source, and the blocks around it as markdown', async () => {
    // A chunk's parse that fails, as one that overflows the stack would.
    const thread = fakeThreadParser(() => false, (request) => (request.kind === 'rows' ? null : parseRequest(request)));
    try {
      const rows = Array.from({ length: TABLE_CHUNK_ROWS + 1 }, (_, index) => `| ${index} | x |`);
      const table = `| n | cell |\n|---|---|\n${rows.join('\n')}`;
      const { container } = render(<MarkdownMessage text={`**before**\n\n${table}`} />);
      await everyTask();
      expect(container.querySelector('.markdown-table')).toBeNull();
      expect([...container.querySelectorAll('.markdown-plain')].map((block) => block.textContent)).toEqual([expect.anything(), rows.slice(0, TABLE_CHUNK_ROWS).join('\n'), rows[TABLE_CHUNK_ROWS]]);
      expect(words(container.querySelector('.markdown-plain')?.textContent)).toBe('n cell');
      expect(container.querySelector('strong')?.textContent).toBe('before');
    } finally {
      thread.restore();
    }
  });

  it('whose drawing fails is drawn from its trees as their text: no raw HTML, links by their rule', async () => {
    drawing.tablesFail = true;
    const rows = Array.from({ length: 30 }, (_, index) => (index === 12 ? '| 12 | <b>bold</b> [site](https://example.org) |' : `| ${index} | row${index} |`));
    const { container } = render(<MarkdownMessage text={`**before**\n\n| n | cell |\n|---|---|\n${rows.join('\n')}\n\nafter`} />);
    await everyTask();
    expect(container.querySelector('.markdown-table, table, b')).toBeNull();
    expect(container.textContent).not.toContain('<b>');
    expect(container.textContent).not.toContain('](');
    const link = container.querySelector('a');
    expect(link?.getAttribute('href')).toBe('https://example.org');
    expect(link?.textContent).toBe('site');
    expect(words(container.textContent)).toContain('12 bold site');
    expect(words(container.textContent)).toContain('29 row29');
    expect([...container.querySelectorAll('strong, p:not(.markdown-plain)')].map((node) => node.textContent)).toEqual(['before', 'before', 'after']);
  });
});
