import { act, fireEvent, render, waitFor, within } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { MarkdownBlock, MarkdownMessage } from './MarkdownMessage';
import { longReplyText } from '../../../service/seed/long-conversation.mjs';
import { splitMarkdownBlocks } from './markdown-blocks';
import { TREE_DEPTH_LIMIT } from './tree-depth';
import { CODE_SHAPES, DEEP_SHAPES, slowShapes, word } from './test-support/deep-shapes';
import { slowThreadForEachTest, threadFallingSilentForEachTest } from './test-support/fake-thread';
import { withoutGroups } from './test-support/without-groups';
import { PARSE_DEADLINE_MS } from './markdown-parse-client';
import { TABLE_CHUNK_ROWS } from './table-chunks';
import { STEP_CHARACTERS } from './text-steps';
import { PLAIN_TEXT_HOLD_MS } from './use-brief-hold';
import { MOST_STEP_NODES } from './drawing-queue';
import { parseRequest } from './markdown-parse';
import { requestCharacters } from './parse-request';
import { inProcessParser } from './test-support/in-process-parser';
import { measureTree } from './tree-depth';

const html = (text: string) => withoutGroups(renderToStaticMarkup(<MarkdownMessage text={text} />));

const wholeHtml = (text: string) =>
  withoutGroups(
    renderToStaticMarkup(
      <div className="message-markdown">
        <MarkdownBlock source={text} searchQuery="" compact={false} language="zh-CN" />
      </div>,
    ),
  );

describe('MarkdownMessage', () => {
  it.each([
    ['[x](javascript:alert(1))', null],
    ['[x](mailto:a@b.c)', null],
    ['[x](./relative)', null],
    ['[x](HTTPS://example.com)', 'HTTPS://example.com'],
    ['[x](http://example.com)', 'http://example.com'],
  ])('link %s', (text, href) => {
    const { container } = render(<MarkdownMessage text={text} />);
    const anchor = container.querySelector('a');
    if (href === null) {
      expect(anchor).toBeNull();
      expect(container.textContent).toBe('x');
    } else {
      expect(anchor?.getAttribute('href')).toBe(href);
      expect(anchor?.getAttribute('target')).toBe('_blank');
      expect(anchor?.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });

  it('shows an image as its alternative text and loads nothing', () => {
    const { container } = render(<MarkdownMessage text={'![chart](https://example.com/c.png) ![](https://example.com/d.png)'} />);
    expect(container.querySelector('img')).toBeNull();
    expect([...container.querySelectorAll('.markdown-image-label')].map((label) => label.textContent)).toEqual(['chart', '图片']);
  });

  it('drops raw HTML without showing it', () => {
    const { container } = render(<MarkdownMessage text={'a <b>bold</b>\n\n<script>window.ran = 1</script>\n\nafter'} />);
    expect(container.querySelector('script, b')).toBeNull();
    expect(container.textContent).not.toContain('<');
  });

  it('leaves unnamed and unregistered fences plain and highlights a named one', () => {
    const { container } = render(<MarkdownMessage text={'```\nlet a = 1\n```\n\n```nosuchlanguage\nlet b = 2\n```\n\n```js\nlet c = 3\n```'} />);
    const codes = [...container.querySelectorAll('pre code')];
    expect(codes[0]!.querySelector('[class^="hljs-"]')).toBeNull();
    expect(codes[1]!.querySelector('[class^="hljs-"]')).toBeNull();
    expect(codes[2]!.querySelector('.hljs-keyword')?.textContent).toBe('let');
    expect(container.querySelectorAll('code.hljs')).toHaveLength(1);
  });

  it('copies a code block without its one trailing line break, keeping a second one', async () => {
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { container } = render(<MarkdownMessage text={'```\nline\n\n```'} />);
    expect(container.querySelector('pre')?.getAttribute('aria-label')).toBe('代码');
    fireEvent.click(container.querySelector('.markdown-code-toolbar button')!);
    await waitFor(() => expect(writeText).toHaveBeenCalledWith('line\n'));
  });

  it('has no toolbar and no links in compact mode', () => {
    const { container } = render(<MarkdownMessage compact text={'```\ncode\n```\n\n[x](https://example.com)'} />);
    expect(container.querySelector('.markdown-code-toolbar, a')).toBeNull();
    expect(container.querySelector('pre[tabindex="0"]')).not.toBeNull();
  });

  // The extensions are built once and shared by every block's parser: each parse still has them all.
  it.each([
    ['a table', '| a | b |\n|---|---|\n| 1 | 2 |', 'table'],
    ['struck text', 'keep ~~drop~~', 'del'],
    ['a task list', '- [x] done', 'input[type="checkbox"][checked]'],
    ['a bare web address', 'see www.example.com', 'a[href="http://www.example.com"]'],
  ])('reads %s in every block that holds one', (_name, source, selector) => {
    const { container } = render(<MarkdownMessage text={`${source}\n\n# Between\n\n${source}`} />);
    expect(container.querySelectorAll(selector)).toHaveLength(2);
  });

  it('wraps a table in a focusable region', () => {
    const { container } = render(<MarkdownMessage text={'| a | b |\n|---|---|\n| 1 | 2 |'} />);
    const region = container.querySelector('.markdown-table');
    expect(region?.getAttribute('role')).toBe('region');
    expect(region?.getAttribute('tabindex')).toBe('0');
  });

  it.each([
    ['a.b and A.B but not axb', 'a.b', ['a.b', 'A.B']],
    ['`a.b` in code', 'A.B', ['a.b']],
    ['plain', '   ', []],
  ])('marks %s for %s', (text, query, marks) => {
    const { container } = render(<MarkdownMessage text={text} searchQuery={query} />);
    expect([...container.querySelectorAll('mark.search-highlight')].map((mark) => mark.textContent)).toEqual(marks);
  });
});

const tricky = [
  '- a\n- b\n\n- c\n\nafter',
  '1. one\n\n2. two\n\n   continued\n\nend',
  '```\nfirst\n\nsecond\n```\n\ntext',
  '~~~\n```\n\n~~~\n\nx',
  '| a | b |\n|---|---|\n| 1 | 2 |\n\nbelow',
  '> quote\n> more\n\n> second\n\nplain',
  'text[^1]\n\n[^1]: the note\n\nmore',
  '[ref]: https://example.com\n\n[ref]\n\nend',
  '# Title\n\npara\n\n    indented\n\n    code\n\nend',
  // A list item's fence that a fence at the line's start ends, itself opening a fence to the next one.
  '1. Install:\n   ```bash\n   npm i\n```\n\nThen run it.\n\n```bash\nnpm start\n```\n\nDone.',
  // The same fence closed in its item, then in lists nested, after wide markers and after a tab.
  '1. Install:\n   ```bash\n   npm i\n   ```\n\nThen run it.\n\n```bash\nnpm start\n```\n\nDone.',
  '- Setup:\n  1. Install:\n     ```\n     npm i\n  ```\n\nThen.\n\n```\nx\n```\n\nDone.',
  '9. Build:\n   ```\n   make\n   ```\n\n10. Install:\n    ```sh\n    make install\n```\n\nAfter.\n\n```\ny\n```\n\nEnd.',
  '- Run:\n\t```\n\tgo\n```\n\nAfter.\n\n```\ny\n```\n\nEnd.',
  // A fence line in an HTML block that a blank line ends is the block's, and one after it is a fence.
  '<details><summary>Code</summary>\n```python\ndef f():\n\n    return 1\n```\n</details>\n\nMore text\n\n```js\nx\n```\n\nEnd.',
  '<details><summary>Code</summary>\n\n```python\ndef f():\n\n    return 1\n```\n\n</details>\n\nMore text',
  // A list item's fence left open, which the item's end closes; and an indented comment.
  '- ```\n  x\n\nafter',
  '  <!--\n```\n-->\n```\n\nafter\n\nmore',
];

describe('block-by-block drawing', () => {
  it.each(tricky)('equals the whole parse at every prefix of %j', (source) => {
    for (let length = 0; length <= source.length; length += 1) {
      const prefix = source.slice(0, length);
      expect(html(prefix), JSON.stringify(prefix)).toBe(wholeHtml(prefix));
    }
  }, 60_000);

  // A whole parse of the 32 KB reply is dear, so every fifteenth of its 150 batch boundaries
  // (each cut somewhere else in its sections) and the complete reply are compared.
  // Longer than one drawing step: compared once every step is drawn.
  it('equals the whole parse along the batch boundaries of the streamed benchmark reply', async () => {
    const characters = [...longReplyText()];
    const size = Math.ceil(characters.length / 150);
    const ends = [...Array.from({ length: 10 }, (_, index) => (index * 15 + 7) * size), characters.length];
    vi.useFakeTimers();
    const everyStep = async () => {
      while (vi.getTimerCount() > 0) {
        await act(async () => {
          await vi.advanceTimersToNextTimerAsync();
        });
      }
    };
    for (const end of ends) {
      const prefix = characters.slice(0, end).join('');
      const drawn = render(<MarkdownMessage text={prefix} />);
      await everyStep();
      // Drawn after the grammars a named fence loads have arrived, as the steps were.
      const whole = render(<div className="message-markdown"><MarkdownBlock source={prefix} searchQuery="" compact={false} language="zh-CN" /></div>);
      await everyStep();
      expect(withoutGroups(drawn.container.innerHTML), `${end} characters`).toBe(whole.container.innerHTML);
      whole.unmount();
      drawn.unmount();
    }
    vi.useRealTimers();
  }, 300_000);

  // A reply that reads as a document: a comment first that runs on across a blank line, a link
  // defined at the end and used 100 blocks before, footnotes called throughout and defined at the end.
  const documentReply = [
    '<!--\nGenerated notes: keep this comment.\n\nIt runs on across a blank line.\n-->',
    '# Changes',
    'See [the release][rel] and the notes.[^why]',
    ...Array.from({ length: 100 }, (_, index) => `Paragraph ${index} of the changes${index % 25 === 0 ? ', as noted[^why]' : ''}${index % 40 === 0 ? ' in [the release][REL]' : ''}.`),
    '- a list item citing[^how]\n- and another',
    '[rel]: https://example.com/release "The release"',
    '[^why]: Because the *old* way lost data.',
    '[^how]: By reading [the release][rel].',
  ].join('\n\n');

  it('cuts a reply that holds a link defined 100 blocks after its use, footnotes and a closed HTML comment, and draws it as one parse of the whole text', () => {
    expect(splitMarkdownBlocks(documentReply).length).toBeGreaterThan(100);
    const drawn = html(documentReply);
    expect(drawn).toBe(wholeHtml(documentReply));
    expect(drawn.match(/href="https:\/\/example\.com\/release"/g)).toHaveLength(5);
    expect(drawn).toContain('<section data-footnotes');
    expect(drawn).not.toContain('Generated notes');
  });

  it('draws such a reply streamed a delta at a time as one parse of the text so far, never parsing it whole', async () => {
    vi.useFakeTimers();
    const cached = vi.spyOn(inProcessParser, 'cached');
    const parsed = vi.spyOn(inProcessParser, 'parse');
    try {
      const everyStep = async () => {
        while (vi.getTimerCount() > 0) {
          await act(async () => {
            await vi.advanceTimersToNextTimerAsync();
          });
        }
      };
      const drawn = render(<MarkdownMessage text="" />);
      // The characters of each text the reply asked the thread to read.
      const asked: number[] = [];
      for (let end = 0; end < documentReply.length + 97; end += 97) {
        const prefix = documentReply.slice(0, end);
        cached.mockClear();
        parsed.mockClear();
        drawn.rerender(<MarkdownMessage text={prefix} />);
        await everyStep();
        for (const [request] of [...cached.mock.calls, ...parsed.mock.calls]) asked.push(requestCharacters(request));
        expect(withoutGroups(drawn.container.innerHTML), `${end} characters`).toBe(wholeHtml(prefix));
      }
      drawn.unmount();
      expect(asked.length).toBeGreaterThan(100);
      expect(Math.max(...asked)).toBeLessThan(documentReply.length / 10);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  }, 120_000);

  it('cuts outside fences and keeps the text', () => {
    const source = 'a\n\n```\nx\n\ny\n```\n\n- l\n\n- m\n\nz';
    const blocks = splitMarkdownBlocks(source);
    expect(blocks.join('')).toBe(source);
    expect(blocks).toEqual(['a\n\n', '```\nx\n\ny\n```\n\n', '- l\n\n- m\n\n', 'z']);
  });

  it.each(CODE_SHAPES)('draws %s as code', (_shape, text) => {
    const { container } = render(<MarkdownMessage text={text} />);
    expect(container.querySelector('.markdown-plain')).toBeNull();
    expect(container.querySelectorAll('.markdown-code pre code').length).toBeGreaterThan(0);
  });

  describe('a long table', () => {
    const count = TABLE_CHUNK_ROWS * 10 + 10;
    const rows = Array.from({ length: count }, (_, index) => `| ${index + 1} | **c${index + 1}** |`);
    const text = `Before\n\n| n | cell |\n|--:|:--|\n${rows.join('\n')}\n\nAfter`;
    const body = (container: HTMLElement) => container.querySelectorAll('.markdown-table tbody tr');
    // A step draws chunks up to the drawing queue's most nodes, and at least one.
    const chunkNodes = measureTree(parseRequest({ kind: 'rows', head: '| n | cell |\n|--:|:--|', rows: rows.slice(0, TABLE_CHUNK_ROWS).join('\n') })!).cost;
    const mostRowsAStep = (Math.floor(MOST_STEP_NODES / chunkNodes) + 1) * TABLE_CHUNK_ROWS;

    beforeEach(() => vi.useFakeTimers());
    afterEach(() => {
      vi.useRealTimers();
      vi.restoreAllMocks();
    });

    /** Runs the page's tasks one at a time until none is left; after each, what `look` sees. */
    async function perTask<T>(look: () => T): Promise<T[]> {
      const seen: T[] = [];
      while (vi.getTimerCount() > 0 && seen.length < 200) {
        await act(async () => {
          await vi.advanceTimersToNextTimerAsync();
        });
        seen.push(look());
      }
      return seen;
    }

    /** The body rows each task added. */
    async function addedPerTask(container: HTMLElement): Promise<number[]> {
      const counts = await perTask(() => body(container).length);
      return counts.map((drawn, index) => drawn - (counts[index - 1] ?? 0)).filter((added) => added !== 0);
    }

    it('is drawn as one scrollable table, a few chunks of rows a task, pending until its last row is drawn', async () => {
      const { container } = render(<MarkdownMessage text={text} />);
      // The head at once, every row later.
      expect(container.querySelectorAll('.markdown-table thead th')).toHaveLength(2);
      expect(body(container)).toHaveLength(0);
      const seen = await perTask(() => ({ drawn: body(container).length, pending: container.querySelector('.markdown-table[data-markdown-pending][aria-busy="true"]') !== null }));
      expect(seen.every(({ drawn, pending }) => pending === drawn < count)).toBe(true);
      const added = seen.map(({ drawn }, index) => drawn - (seen[index - 1]?.drawn ?? 0)).filter((rows) => rows !== 0);
      expect(added.length).toBeGreaterThan(1);
      expect(Math.min(...added)).toBeGreaterThan(0);
      expect(Math.max(...added)).toBeLessThanOrEqual(mostRowsAStep);
      expect(added.reduce((sum, rows) => sum + rows, 0)).toBe(count);
      expect(container.querySelector('[data-markdown-pending]')).toBeNull();
      expect(container.querySelectorAll('.markdown-table')).toHaveLength(1);
      expect(container.querySelectorAll('.markdown-table thead tr')).toHaveLength(1);
      expect([...body(container)].map((row) => row.textContent)).toEqual(rows.map((_, index) => `${index + 1}c${index + 1}`));
      expect(body(container)[count - 1]?.querySelector('strong')?.textContent).toBe(`c${count}`);
      expect(body(container)[count - 1]?.querySelector('td')?.getAttribute('style')).toContain('right');
      expect(container.querySelector('.markdown-table')?.getAttribute('role')).toBe('region');
      expect(container.textContent).toMatch(/^Before[\s\S]*After$/);
    });

    it('marks a new query into the drawn rows a few chunks a task, reaching every chunk, and drops the marks with it', async () => {
      const { container, rerender } = render(<MarkdownMessage text={text} searchQuery={`c${count}`} />);
      await perTask(() => null);
      expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([`c${count}`]);
      const drawnRows = () => [...body(container)].map((row) => row.innerHTML);
      /** How many rows each step (the query's own update, then each task) changed. */
      const changedPerStep = async (query?: string) => {
        const before = drawnRows();
        rerender(<MarkdownMessage text={text} searchQuery={query} />);
        const steps = [drawnRows(), ...(await perTask(drawnRows))];
        return steps.map((after, step) => after.filter((row, index) => row !== (step === 0 ? before : steps[step - 1])![index]).length);
      };
      // "C" is in every row: every row is marked, never more than a step's rows at once.
      const marking = await changedPerStep('C');
      expect(Math.max(...marking)).toBeLessThanOrEqual(mostRowsAStep);
      expect(marking.reduce((sum, rows) => sum + rows, 0)).toBe(count);
      expect(container.querySelectorAll('tbody mark')).toHaveLength(count);
      // c1, c10–c19 and c100–c199; the column head "cell" does not hold it.
      await changedPerStep('C1');
      expect(container.querySelectorAll('tbody mark')).toHaveLength(1 + 10 + 100);
      const unmarking = await changedPerStep();
      expect(Math.max(...unmarking)).toBeLessThanOrEqual(mostRowsAStep);
      expect(container.querySelectorAll('mark')).toHaveLength(0);
      expect(body(container)).toHaveLength(count);
    });

    it('draws each later chunk as a table of its own with the widths the first rows took, and reads as one table', async () => {
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
        return { width: this instanceof HTMLTableCellElement && this.tagName === 'TH' ? (this.cellIndex + 1) * 50 : 0 } as DOMRect;
      });
      const { container } = render(<MarkdownMessage text={text} />);
      const region = container.querySelector<HTMLElement>('.markdown-table')!;
      const first = region.querySelector('table')!;
      expect(first.classList.contains('markdown-table-fixed')).toBe(false);
      await perTask(() => null);
      const tables = [...region.querySelectorAll('table')];
      // The head and the first chunk, measured together; then one table a chunk.
      expect(tables).toHaveLength(Math.ceil(count / TABLE_CHUNK_ROWS));
      expect(tables[0]).toBe(first);
      expect(first.querySelectorAll('tbody tr')).toHaveLength(TABLE_CHUNK_ROWS);
      for (const table of tables) {
        expect(table.classList.contains('markdown-table-fixed')).toBe(true);
        expect([...table.querySelectorAll(':scope > colgroup > col')].map((column) => (column as HTMLElement).style.width)).toEqual(['50px', '100px']);
      }
      // One table to assistive technology: the table elements are presentation, their parts say what they are.
      expect(within(region).getAllByRole('table')).toHaveLength(1);
      expect(within(region).getAllByRole('columnheader').map((cell) => cell.textContent)).toEqual(['n', 'cell']);
      const rowsRead = within(region).getAllByRole('row');
      expect(rowsRead).toHaveLength(count + 1);
      expect(rowsRead.at(-1)?.textContent).toBe(`${count}c${count}`);
      expect(within(region).getAllByRole('cell')).toHaveLength(count * 2);
    });

    it.each([
      // Emphasis never spans two rows: the table nests no deeper than one row.
      ['an unclosed mark in every row is drawn as a table', (row: string) => row.replace('| **', '| *open **'), count],
      ['a row nested deeper than the page draws is drawn with that cell as its text', (row: string, index: number) => (index === 50 ? `| x | ${word(TREE_DEPTH_LIMIT * 2)} |` : row), count],
    ])('%s', async (_case, change, drawnRows) => {
      const source = `| n | cell |\n|---|---|\n${rows.map(change).join('\n')}`;
      const { container } = render(<MarkdownMessage text={source} />);
      await perTask(() => null);
      expect(body(container)).toHaveLength(drawnRows);
      expect(container.querySelector('.markdown-plain')).toBeNull();
      expect(body(container)[50]?.textContent).toBe(source.includes('word') ? 'xword' : body(container)[50]?.textContent);
    });

    it('keeps every chunk in the first table while the table is not laid out', async () => {
      const { container } = render(<MarkdownMessage text={text} />);
      await perTask(() => null);
      const tables = container.querySelectorAll('.markdown-table table');
      expect(tables).toHaveLength(1);
      expect(tables[0]!.classList.contains('markdown-table-fixed')).toBe(false);
      expect(body(container)).toHaveLength(count);
      expect(within(container.querySelector<HTMLElement>('.markdown-table')!).getAllByRole('row')).toHaveLength(count + 1);
    });
  });
});

describe('a block whose parse does not answer in time', () => {
  const thread = slowThreadForEachTest();

  async function runTasks(until = Infinity) {
    const end = Date.now() + until;
    while (vi.getTimerCount() > 0 && Date.now() < end) {
      await act(async () => {
        await vi.advanceTimersToNextTimerAsync();
      });
    }
  }

  const shapes = [...DEEP_SHAPES, ...slowShapes(8_000)];
  it.each(shapes)('draws %s as its text with the search marks, parsed only on the thread', async (_shape, text) => {
    const { container } = render(<MarkdownMessage text={text} searchQuery="x" />);
    const drawn = () => container.querySelector('.message-markdown')?.textContent?.replaceAll('\n', '');
    // Drawn as text while the parse is out, and for good once its deadline has passed.
    await runTasks(PARSE_DEADLINE_MS - 1);
    expect(drawn()).toBe(text.replaceAll('\n', ''));
    await runTasks();
    expect(drawn()).toBe(text.replaceAll('\n', ''));
    expect(container.querySelectorAll('ul, ol, blockquote, em, strong, del, a').length).toBe(0);
    expect(container.querySelectorAll('mark.search-highlight')).toHaveLength(text.match(/x/gi)?.length ?? 0);
    expect(thread.asked().some((request) => request.kind === 'block' && request.source.length > 2_000)).toBe(true);
  });

  it('keeps a waiting text out of sight for a moment: a tree within it replaces the text unseen, a slower parse shows the text', async () => {
    const { container } = render(<MarkdownMessage text={`**kept**\n\n${'>'.repeat(5_000)}`} />);
    const held = () => [...container.querySelectorAll('.markdown-plain')].map((block) => block.hasAttribute('data-markdown-held'));
    expect(held()).toEqual([true, true]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PLAIN_TEXT_HOLD_MS - 1);
    });
    expect(container.querySelector('strong')?.textContent).toBe('kept');
    expect(held()).toEqual([true]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(held()).toEqual([false]);
    expect(container.querySelector('.markdown-plain')?.textContent).toBe('>'.repeat(5_000));
  });

  it('draws the blocks beside it from their trees', async () => {
    const { container } = render(<MarkdownMessage text={`**kept**\n\n${'>'.repeat(5_000)}\n\nafter *item*`} />);
    await runTasks();
    expect(container.querySelector('strong')?.textContent).toBe('kept');
    expect(container.querySelector('em')?.textContent).toBe('item');
    expect(container.querySelectorAll('.markdown-plain')).toHaveLength(1);
  });

  it('parses only the newest text of a streamed block, dropping a parse a newer delta overtakes', async () => {
    const { container, rerender } = render(<MarkdownMessage text={'*one*\n\ntw'} />);
    rerender(<MarkdownMessage text={'*one*\n\ntwo'} />);
    rerender(<MarkdownMessage text={'*one*\n\ntwo **three**'} />);
    await runTasks();
    expect(thread.asked()).toEqual([
      { kind: 'block', source: '*one*\n\n' },
      { kind: 'block', source: 'two **three**' },
    ]);
    expect(container.querySelector('strong')?.textContent).toBe('three');
    // The text drawn again is not parsed again.
    rerender(<MarkdownMessage text={'*one*\n\ntwo **three**'} searchQuery="one" />);
    await runTasks();
    expect(thread.asked()).toHaveLength(2);
    expect(container.querySelector('em mark')?.textContent).toBe('one');
  });
});

describe('a text replaced while its parse is out', () => {
  const { fallSilent, awhile } = threadFallingSilentForEachTest();

  async function drawnThen(first: string, next: string) {
    const view = render(<MarkdownMessage text={first} />);
    await awhile();
    fallSilent();
    view.rerender(<MarkdownMessage text={next} />);
    await awhile();
    return view.container;
  }

  it('shows nothing of the text before when the new one does not go on from it', async () => {
    const container = await drawnThen('**First** device reports: password rotated', '**Second** device reports: all clear');
    expect(container.textContent).not.toContain('password rotated');
    expect(container.textContent).toContain('all clear');
    expect(container.querySelector('strong')).toBeNull();
  });

  it('links nowhere the text before defined when the new one defines the label anew', async () => {
    const container = await drawnThen('Report: [details].\n\n[details]: https://first.test', 'Report: [details].\n\n[details]: https://second.test');
    expect(container.querySelector('a[href="https://first.test"]')).toBeNull();
    expect(container.textContent).toContain('[details]');
  });

  it('shows nothing of the text before when the new one is only its beginning', async () => {
    const container = await drawnThen('**First** device reports: password rotated', '**First** device');
    expect(container.textContent).not.toContain('password rotated');
  });

  it('keeps the formatting of the text before while the text that goes on from it is parsed', async () => {
    const container = await drawnThen('**First** device', '**First** device reports: all clear');
    expect(container.querySelector('strong')?.textContent).toBe('First');
  });
});

describe('a long reply', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** The text and the elements each of the page's tasks added to the message, run one at a time until none is left. */
  async function addedPerTask(container: HTMLElement): Promise<{ text: number; elements: number }[]> {
    const drawn = () => ({ text: container.textContent?.length ?? 0, elements: container.querySelectorAll('*').length });
    const added = [drawn()];
    for (let tasks = 0; vi.getTimerCount() > 0 && tasks < 2_000; tasks += 1) {
      const before = drawn();
      await act(async () => {
        await vi.advanceTimersToNextTimerAsync();
      });
      const after = drawn();
      if (after.text !== before.text) added.push({ text: after.text - before.text, elements: after.elements - before.elements });
    }
    return added;
  }

  const sentence = (index: number) => `Sentence ${index} says little, at some length, to fill the line.`;

  it.each([
    ['of many paragraphs', Array.from({ length: 1_500 }, (_, index) => `${sentence(index)} *${index}*`).join('\n\n')],
    ['of one plain paragraph', Array.from({ length: 6_000 }, (_, index) => sentence(index)).join('\n')],
    // Blocks sharing a text share its parse, not its drawing.
    ['of many paragraphs of the same words', Array.from({ length: 1_500 }, () => sentence(0)).join('\n\n')],
  ])('%s is drawn whole, a step of text a task', async (_case, text) => {
    const { container } = render(<MarkdownMessage text={text} />);
    const added = await addedPerTask(container);
    expect(added.length).toBeGreaterThan(2);
    // A step draws up to the drawing queue's most nodes; what a group or piece holds is extra.
    expect(Math.max(...added.map((step) => step.elements))).toBeLessThanOrEqual(MOST_STEP_NODES + STEP_CHARACTERS / 10);
    expect(Math.max(...added.map((step) => step.text))).toBeLessThan(text.length / 2);
    expect(container.textContent?.replace(/\s+/g, ' ')).toBe(text.replace(/[*\s]+/g, ' ').replace(/ $/, ''));
    expect(container.querySelector('.markdown-plain, [data-markdown-pending]')).toBeNull();
  }, 120_000);

  it('draws a long plain paragraph as the parser would, without it, with the search marks', async () => {
    const text = Array.from({ length: 600 }, (_, index) => sentence(index)).join('\n');
    const { container } = render(<MarkdownMessage text={text} searchQuery="sentence 599 " />);
    await addedPerTask(container);
    const pieces = [...container.querySelectorAll('.markdown-long-paragraph > span')];
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.map((piece) => piece.textContent).join('')).toBe(text);
    expect([...container.querySelectorAll('mark.search-highlight')].map((mark) => mark.textContent)).toEqual(['Sentence 599']);
    const parsed = document.createElement('div');
    parsed.innerHTML = wholeHtml(text);
    expect(parsed.querySelectorAll('p')).toHaveLength(1);
    expect(parsed.querySelector('p')?.textContent).toBe(text);
  });
});
