// Long replies: drawn a step at a time through one queue, what is in view first; big trees in
// pieces; long tables, lists and code blocks in windows; trees kept for a reply opened again; a
// streamed table that grows long keeps its rows; a reply that leaves the page ends its parses.
import type { Element, Root } from 'hast';
import { act, fireEvent, render } from '@testing-library/react';
import { useLayoutEffect, useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { MarkdownMessage } from './MarkdownMessage';
import { splitMarkdownBlocks } from './markdown-blocks';
import { BUSY_PARSE_DEADLINE_MS } from './markdown-parse-client';
import { markdownTree } from './markdown-tree';
import { searchHitsPlugin } from './search-hits-plugin';
import { LIST_ROOM_RUNS } from './ChunkedList';
import { LIST_CHUNK_ITEMS, LONG_LIST_ITEMS } from './list-chunks';
import { TABLE_CHUNK_ROWS } from './table-chunks';
import { fakeThreadParser } from './test-support/fake-thread';
import { inProcessParser } from './test-support/in-process-parser';
import { withoutGroups } from './test-support/without-groups';
import { estimatedLines } from './text-steps';
import { PIECE_COST } from './tree-pieces';

// The texts of the blocks drawn, in the order they are drawn: each block asks for its tree as it draws.
const blocksDrawn = vi.hoisted(() => ({ sources: [] as string[] }));
vi.mock('./use-parsed-markdown', async (load) => {
  const actual = await load<typeof import('./use-parsed-markdown')>();
  return {
    ...actual,
    useParsedMarkdown: (...args: Parameters<typeof actual.useParsedMarkdown>) => {
      if (args[0]?.kind === 'block') blocksDrawn.sources.push(args[0].source);
      return actual.useParsedMarkdown(...args);
    },
  };
});

/** Runs the page's tasks one at a time until none is left; after each, what `look` sees. */
async function perTask<T>(look: () => T, most = 2_000): Promise<T[]> {
  const seen: T[] = [];
  // What a render asked the thread for is sent once the render's task is done.
  await act(async () => undefined);
  while (vi.getTimerCount() > 0 && seen.length < most) {
    await act(async () => {
      await vi.advanceTimersToNextTimerAsync();
    });
    seen.push(look());
  }
  return seen;
}

describe('trees of unbounded breadth', () => {
  it.each([
    ['a tight list of 70,000 items', Array.from({ length: 70_000 }, (_, item) => `- item ${item}`).join('\n'), 'ul', 70_000],
    ['a paragraph of 70,000 hard breaks', Array.from({ length: 70_000 }, (_, line) => `line ${line}`).join('\\\n'), 'br', 69_999],
  ])('%s is parsed into its tree', (_shape, text, tag, count) => {
    const tree = markdownTree(text);
    const first = tree.children.find((node): node is Element => node.type === 'element')!;
    const children = tag === 'ul' ? first.children.filter((node) => node.type === 'element' && node.tagName === 'li') : first.children.filter((node) => node.type === 'element' && node.tagName === 'br');
    expect(children).toHaveLength(count);
  }, 120_000);

  it('marks 200,000 hits in one text', () => {
    const tree: Root = { type: 'root', children: [{ type: 'element', tagName: 'p', properties: {}, children: [{ type: 'text', value: 'a '.repeat(200_000) }] }] };
    searchHitsPlugin({ query: 'a' })(tree);
    expect((tree.children[0] as Element).children.filter((node) => node.type === 'element')).toHaveLength(200_000);
  });
});

describe('a big tree', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const list = Array.from({ length: 3_000 }, (_, item) => `- item **${item}**`).join('\n');
  const code = `\`\`\`c\n${Array.from({ length: 1_000 }, (_, line) => `int line${line} = ${line}; /* ${line} */`).join('\n')}\n\`\`\``;

  it.each([
    ['a long list', list, 'li', 3_000],
    ['a long code block', code, '.hljs-number', 1_000],
  ])('%s is drawn a piece a step, pending until its last piece, as the whole tree draws', async (_shape, text, selector, count) => {
    const { container } = render(<MarkdownMessage text={text} />);
    const first = container.querySelectorAll('*').length;
    expect(first).toBeLessThan(PIECE_COST * 2);
    expect(container.querySelector('[data-markdown-pending]')).not.toBeNull();
    const seen = await perTask(() => ({ drawn: container.querySelectorAll(selector).length, pending: container.querySelector('[data-markdown-pending]') !== null }));
    expect(seen.length).toBeGreaterThan(2);
    expect(seen.filter(({ drawn, pending }) => pending !== drawn < count)).toEqual([]);
    expect(container.querySelectorAll(selector)).toHaveLength(count);
    expect(container.querySelectorAll('ul, pre')).toHaveLength(1);
    const whole = document.createElement('div');
    whole.innerHTML = withoutGroups(container.innerHTML);
    const words = (value: string) => value.replace(/\s+/g, ' ').trim();
    expect(words(whole.querySelector('.message-markdown')?.textContent ?? '')).toBe(words(text.startsWith('```') ? `代码复制${text.slice(5, -4)}` : text.replace(/- item \*\*(\d+)\*\*/g, 'item $1')));
  });

  it.each([
    ['highlighted', code],
    ['without a language', code.replace('```c', '```')],
  ])('cuts the code of a long code block %s into pieces of whole lines', async (_case, text) => {
    const { container } = render(<MarkdownMessage text={text} />);
    await perTask(() => null);
    const pieces = [...container.querySelectorAll('pre code > .markdown-code-lines')].map((piece) => piece.textContent ?? '');
    expect(pieces.length).toBeGreaterThan(1);
    expect(pieces.slice(0, -1).every((piece) => piece.endsWith('\n'))).toBe(true);
    expect(pieces.join('')).toBe(`${text.slice(text.indexOf('\n') + 1, -3)}`);
  });

  it('gives the copy button of a code block drawn in pieces all of its code', async () => {
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { container } = render(<MarkdownMessage text={code} />);
    fireEvent.click(container.querySelector('.markdown-code-toolbar button')!);
    await vi.waitFor(() => expect(writeText).toHaveBeenCalledWith(code.slice(5, -4)));
  });
});

describe('a long reply opened', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** The reply drawn, and what the render that first shows it put in the page: its groups, and the heights of those pending. */
  function drawn(text: string) {
    const first: { groups: number; pending: string[] }[] = [];
    function FirstShown() {
      const box = useRef<HTMLDivElement>(null);
      // A parent's layout effect runs in the commit that shows its children, before anything after it.
      useLayoutEffect(() => {
        const groups = [...box.current!.querySelectorAll<HTMLElement>('.markdown-group')];
        first.push({ groups: groups.length, pending: groups.filter((group) => group.getAttribute('aria-busy') === 'true').map((group) => group.style.height) });
      }, []);
      return (
        <div ref={box}>
          <MarkdownMessage text={text} />
        </div>
      );
    }
    return { ...render(<FirstShown />), first };
  }

  it('is first drawn as the room it will hold, cut into its blocks after it; drawn again, at once from the blocks it was cut into', async () => {
    const text = Array.from({ length: 3_000 }, (_, index) => `Paragraph ${index + 1}: the tide stays.`).join('\n\n');
    const opened = drawn(text);
    expect(opened.first).toHaveLength(1);
    expect(opened.first[0]!.groups).toBe(1);
    const room = parseFloat(opened.first[0]!.pending[0]!);
    const lines = estimatedLines(splitMarkdownBlocks(text));
    expect(Math.abs(room / 1.6 - lines) / lines).toBeLessThan(0.02);
    await perTask(() => null);
    const paragraphs = [...opened.container.querySelectorAll('p')].map((paragraph) => paragraph.textContent);
    expect(paragraphs).toEqual(splitMarkdownBlocks(text).map((block) => block.trim()));
    opened.unmount();

    const again = drawn(text);
    expect(again.first[0]!.groups).toBeGreaterThan(1);
    again.unmount();
  });
});

describe('a new search query in a long reply', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('is marked a group a step, each group pending until it is marked', async () => {
    const text = Array.from({ length: 1_500 }, (_, index) => `Paragraph ${index} holds *a few* words.`).join('\n\n');
    const { container, rerender } = render(<MarkdownMessage text={text} />);
    await perTask(() => null);
    const groups = container.querySelectorAll('.markdown-group').length;
    expect(groups).toBeGreaterThan(3);
    rerender(<MarkdownMessage text={text} searchQuery="holds" />);
    const seen = [{ marks: container.querySelectorAll('mark').length, pending: container.querySelectorAll('.markdown-group[data-markdown-pending]').length }];
    seen.push(...(await perTask(() => ({ marks: container.querySelectorAll('mark').length, pending: container.querySelectorAll('.markdown-group[data-markdown-pending]').length }))));
    expect(seen[0]).toEqual({ marks: 0, pending: groups });
    expect(seen.filter(({ marks }) => marks > 0 && marks < 1_500).length).toBeGreaterThan(0);
    expect(seen.at(-1)).toEqual({ marks: 1_500, pending: 0 });
  });
});

describe('a reply drawn through the markdown thread', () => {
  let thread: ReturnType<typeof fakeThreadParser>;
  beforeEach(() => {
    vi.useFakeTimers();
    thread = fakeThreadParser((request) => request.kind === 'block' && request.source.startsWith('slow'));
  });
  afterEach(() => {
    thread.restore();
    vi.useRealTimers();
  });

  const row = (index: number) => `| ${index} | **c${index}** |`;
  const table = (rows: number) => `| n | cell |\n|---|---|\n${Array.from({ length: rows }, (_, index) => row(index)).join('\n')}`;
  const body = (container: HTMLElement) => container.querySelectorAll('.markdown-table tbody tr').length;

  it('keeps the rows of a streamed table while it grows long enough to be drawn in chunks', async () => {
    const { container, rerender } = render(<MarkdownMessage text={table(20)} />);
    await perTask(() => null);
    expect(body(container)).toBe(20);
    rerender(<MarkdownMessage text={table(TABLE_CHUNK_ROWS + 5)} />);
    const drawn = [body(container), ...(await perTask(() => body(container)))];
    expect(Math.min(...drawn)).toBeGreaterThanOrEqual(20);
    expect(drawn.at(-1)).toBe(TABLE_CHUNK_ROWS + 5);
    expect(container.querySelector('.markdown-plain')).toBeNull();
  });

  it('asks for a long table\'s rows while its head is parsed, and draws none of them before the head', async () => {
    const head = 'slow | cell\n--- | ---';
    const { container } = render(<MarkdownMessage text={`${head}\n${Array.from({ length: TABLE_CHUNK_ROWS * 4 }, (_, index) => `${index} | c${index}`).join('\n')}`} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20);
    });
    expect(thread.asked).toContainEqual({ kind: 'block', source: head });
    expect(thread.asked.filter((request) => request.kind === 'rows').length).toBeGreaterThan(0);
    expect(container.querySelector('.markdown-plain')?.textContent).toContain('0 | c0');
    expect(body(container)).toBe(0);
  });

  it('draws a reply opened again from the trees it kept, asking the thread for nothing', async () => {
    const paragraphs = Array.from({ length: 1_000 }, (_, index) => `Paragraph ${index} holds *a few* words.`).join('\n\n');
    const text = `${paragraphs}\n\n${table(TABLE_CHUNK_ROWS * 4)}`;
    const first = render(<MarkdownMessage text={text} />);
    await perTask(() => null);
    expect(first.container.querySelector('[data-markdown-pending], .markdown-plain')).toBeNull();
    first.unmount();
    const asked = thread.asked.length;
    const again = render(<MarkdownMessage text={text} />);
    await perTask(() => null);
    expect(thread.asked).toHaveLength(asked);
    expect(again.container.querySelectorAll('em')).toHaveLength(1_000);
    expect(body(again.container)).toBe(TABLE_CHUNK_ROWS * 4);
  });

  it('ends the parse of a reply that leaves the page at once: the next reply does not wait for it', async () => {
    const left = render(<MarkdownMessage text={'slow *text* the thread works on for seconds'} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
    left.unmount();
    const next = render(<MarkdownMessage text={'**next**'} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(BUSY_PARSE_DEADLINE_MS / 2);
    });
    expect(next.container.querySelector('strong')?.textContent).toBe('next');
    expect(thread.started()).toBe(2);
  });
});

describe('a long reply in view', () => {
  // The page's view: groups report themselves in view, or near it, as the test says.
  const observers: { near: boolean; callback: (entries: IntersectionObserverEntry[]) => void; elements: Set<globalThis.Element> }[] = [];
  const report = (element: globalThis.Element, near: boolean, inView = false) => {
    for (const observer of observers) {
      if (observer.elements.has(element)) observer.callback([{ target: element, isIntersecting: observer.near ? near : inView } as unknown as IntersectionObserverEntry]);
    }
  };
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        private readonly watched: (typeof observers)[number];
        constructor(callback: (entries: IntersectionObserverEntry[]) => void, options?: IntersectionObserverInit) {
          this.watched = { near: Boolean(options?.rootMargin), callback, elements: new Set() };
          observers.push(this.watched);
        }
        observe(element: globalThis.Element) {
          this.watched.elements.add(element);
        }
        unobserve(element: globalThis.Element) {
          this.watched.elements.delete(element);
        }
        disconnect() {}
      },
    );
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
    // The observers stay: the page keeps its observers for the life of the module, and a later test
    // reports through the ones an earlier one started.
  });

  const paragraphs = Array.from({ length: 1_500 }, (_, index) => `Paragraph ${index} holds *a few* words.`);
  const text = paragraphs.join('\n\n');

  // Each test opens a reply that was opened before, whichever test ran first: its cut is kept, so it
  // is drawn as its groups at once, not first as the room it will hold.
  beforeEach(async () => {
    const before = render(<MarkdownMessage text={text} />);
    while (before.container.querySelectorAll('.markdown-group').length < 2 && vi.getTimerCount() > 0) {
      await act(async () => {
        await vi.advanceTimersToNextTimerAsync();
      });
    }
    before.unmount();
  });
  const drawnParagraphs = (container: HTMLElement) => new Set([...container.querySelectorAll('p')].map((paragraph) => paragraph.textContent));

  it('draws the group in view first, then those near it, and no other, each far one saying it is drawn once its trees are here', async () => {
    const { container } = render(<MarkdownMessage text={text} />);
    const groups = [...container.querySelectorAll('.markdown-group')];
    expect(groups.length).toBeGreaterThan(3);
    await act(async () => {
      for (const [index, group] of groups.entries()) report(group, index >= groups.length - 2, index === groups.length - 1);
    });
    // The task after which each group is drawn: the one in view no later than the one near it (in
    // one task the queue draws what is in view first), and no other.
    const drawnAfter = new Map<number, number>();
    let task = 0;
    await perTask(() => {
      task += 1;
      for (const [index, group] of groups.entries()) if (group.hasChildNodes() && !group.hasAttribute('data-markdown-pending') && !drawnAfter.has(index)) drawnAfter.set(index, task);
    });
    expect([...drawnAfter.keys()].sort((a, b) => a - b)).toEqual([groups.length - 2, groups.length - 1]);
    expect(drawnAfter.get(groups.length - 1)!).toBeLessThanOrEqual(drawnAfter.get(groups.length - 2)!);
    expect(container.querySelectorAll('[data-markdown-pending], [aria-busy="true"]')).toHaveLength(0);
    expect(groups.slice(0, -2).every((group) => !group.hasChildNodes())).toBe(true);
    expect(drawnParagraphs(container).has(`Paragraph ${paragraphs.length - 1} holds a few words.`)).toBe(true);
    expect(drawnParagraphs(container).has('Paragraph 0 holds a few words.')).toBe(false);

    // Scrolled to the top: the first group is drawn from the tree it has, and stays drawn when the view moves on.
    await act(async () => report(groups[0]!, true, true));
    await perTask(() => null);
    await act(async () => report(groups[0]!, false, false));
    await perTask(() => null);
    expect(drawnParagraphs(container).has('Paragraph 0 holds a few words.')).toBe(true);
    expect(container.querySelectorAll('em').length).toBeLessThan(paragraphs.length);
  });

  it('leaves the blocks of a streamed group drawn whole alone as it scrolls in and out of view, and raises one still parsed', async () => {
    const thread = fakeThreadParser((request) => request.kind === 'block' && request.source.startsWith('Pending'));
    try {
      const pending = 'Pending *block* the thread works on.';
      const reply = [...Array.from({ length: 40 }, (_, index) => `Reply paragraph ${index} with *marks*.`), pending].join('\n\n');
      // Put in the page as it streamed, before its trees came: its blocks are drawn one by one.
      const { container, rerender } = render(<MarkdownMessage text={reply.slice(0, 100)} />);
      rerender(<MarkdownMessage text={reply} />);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(BUSY_PARSE_DEADLINE_MS / 4);
      });
      expect(container.querySelectorAll('em')).toHaveLength(40);
      const group = container.querySelector('.markdown-group')!;

      for (const inView of [true, false]) {
        blocksDrawn.sources.length = 0;
        await act(async () => report(group, inView, inView));
        expect(blocksDrawn.sources).toEqual([pending]);
      }

      blocksDrawn.sources.length = 0;
      rerender(<MarkdownMessage text={reply} searchQuery="paragraph 7 " />);
      // A new query is drawn into every block.
      expect(blocksDrawn.sources).toHaveLength(41);
    } finally {
      thread.restore();
    }
  });

  it('asks for the trees of the groups far from the view after the task that draws the reply, and is drawn once they are here', async () => {
    const cached = vi.spyOn(inProcessParser, 'cached');
    const { container } = render(<MarkdownMessage text={text} />);
    expect(cached).not.toHaveBeenCalled();
    const groups = [...container.querySelectorAll('.markdown-group')];
    expect(groups.length).toBeGreaterThan(3);
    await act(async () => {
      for (const group of groups) report(group, false);
    });
    expect(cached).not.toHaveBeenCalled();
    await perTask(() => null);
    expect(cached.mock.calls.length).toBeGreaterThanOrEqual(paragraphs.length);
    expect(container.querySelectorAll('[data-markdown-pending]')).toHaveLength(0);
    cached.mockRestore();
  });

  it('puts a reply of many short blocks in the page a few hundred blocks a step, not all in one', async () => {
    const short = Array.from({ length: 600 }, (_, index) => `Line ${index} *here*.`).join('\n\n');
    const { container } = render(<MarkdownMessage text={short} />);
    const groups = [...container.querySelectorAll('.markdown-group')];
    await act(async () => {
      for (const group of groups) report(group, true, true);
    });
    await perTask(() => null);
    const counts = groups.map((group) => group.querySelectorAll('p').length);
    expect(counts.reduce((sum, count) => sum + count, 0)).toBe(600);
    expect(Math.max(...counts)).toBeLessThanOrEqual(256);
  });

  it('draws a group far from the view that holds a hit of the search, and says it is pending until then', async () => {
    const wanted = 'Paragraph 20 holds';
    const { container, rerender } = render(<MarkdownMessage text={text} />);
    const groups = [...container.querySelectorAll('.markdown-group')];
    await act(async () => {
      for (const [index, group] of groups.entries()) report(group, index === groups.length - 1, index === groups.length - 1);
    });
    await perTask(() => null);
    expect(drawnParagraphs(container).has('Paragraph 20 holds a few words.')).toBe(false);
    rerender(<MarkdownMessage text={text} searchQuery={wanted.toLowerCase()} />);
    expect(groups[0]!.hasAttribute('data-markdown-pending')).toBe(true);
    await perTask(() => null);
    expect(groups[0]!.hasAttribute('data-markdown-pending')).toBe(false);
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([wanted]);
    expect(groups.slice(1, -1).every((group) => !group.hasChildNodes())).toBe(true);
  });

  describe('a reply that grows on', () => {
    // Every group drawn, then all but the last far from the view, each as tall as it was drawn.
    async function drawnThenFar(searchQuery = '') {
      const view = render(<MarkdownMessage text={text} searchQuery={searchQuery} />);
      // Cut into its groups after the render that shows it.
      await perTask(() => null);
      const groups = [...view.container.querySelectorAll<HTMLElement>('.markdown-group')];
      await act(async () => {
        for (const group of groups) report(group, true, true);
      });
      await perTask(() => null);
      expect(groups.every((group) => group.hasChildNodes())).toBe(true);
      await act(async () => {
        for (const [index, group] of groups.slice(0, -1).entries()) {
          group.getBoundingClientRect = () => ({ height: 300 + index }) as DOMRect;
          report(group, false, false);
        }
      });
      return { ...view, groups };
    }
    const grown = `${text}\n\nOne more paragraph.`;

    it('takes its groups far from the view out of the page, keeping their height, and puts one back as it comes near', async () => {
      const { groups, rerender } = await drawnThenFar();
      // Far from the view, a group stays in the page while the reply does not change.
      rerender(<MarkdownMessage text={text} searchQuery="" />);
      expect(groups.every((group) => group.hasChildNodes())).toBe(true);

      rerender(<MarkdownMessage text={grown} />);
      const out = groups.slice(0, -1);
      expect(out.every((group) => !group.hasChildNodes())).toBe(true);
      expect(out.map((group) => group.style.height)).toEqual(out.map((_, index) => `${300 + index}px`));
      expect(groups.at(-1)!.textContent).toContain('One more paragraph.');

      await act(async () => report(groups[0]!, true, true));
      await perTask(() => null);
      expect(groups[0]!.textContent).toContain('Paragraph 0 holds a few words.');
      expect(groups.slice(1, -1).every((group) => !group.hasChildNodes())).toBe(true);
    });

    it.each([
      ['holds a hit of the search', (group: HTMLElement) => group, 'paragraph 3 holds'],
      [
        'holds the focus',
        (group: HTMLElement) => {
          const paragraph = group.querySelector('p')!;
          paragraph.tabIndex = -1;
          paragraph.focus();
          return group;
        },
        '',
      ],
      [
        'holds part of the selection',
        (group: HTMLElement) => {
          const range = document.createRange();
          range.setStart(group.querySelector('p')!.firstChild!, 2);
          range.setEnd(group.querySelector('p')!.firstChild!, 6);
          getSelection()!.removeAllRanges();
          getSelection()!.addRange(range);
          return group;
        },
        '',
      ],
    ])('keeps in the page a group far from the view that %s', async (_reason, hold, searchQuery) => {
      const { groups, rerender } = await drawnThenFar(searchQuery);
      hold(groups[0]!);
      rerender(<MarkdownMessage text={grown} searchQuery={searchQuery} />);
      expect(groups[0]!.textContent?.toLowerCase()).toContain('paragraph 3 holds');
      expect(groups.slice(1, -1).every((group) => !group.hasChildNodes())).toBe(true);
      getSelection()!.removeAllRanges();
    });
  });

  it('draws a long code block a window at a time: the pieces near the view and those holding a hit, the rest keeping the height of their lines', async () => {
    const lines = 8_000;
    const code = `\`\`\`c\n${Array.from({ length: lines }, (_, line) => `int line${line} = ${line};`).join('\n')}\n\`\`\``;
    const { container, rerender } = render(<MarkdownMessage text={code} />);
    await perTask(() => null);
    const drawnLines = () => [...container.querySelectorAll('.markdown-code-lines')].flatMap((piece) => (piece.textContent ?? '').split('\n').filter(Boolean));
    const rooms = () => [...container.querySelectorAll<HTMLElement>('.markdown-code-room')];
    // Only the first piece is drawn until the rooms say where they lie; every line has its place.
    expect(rooms().length).toBeGreaterThan(2);
    expect(container.querySelector('[data-markdown-pending]')).not.toBeNull();
    const first = drawnLines().length;
    const roomLines = rooms().reduce((sum, room) => sum + parseFloat(room.style.height) / 1.55, 0);
    expect(Math.round(first + roomLines)).toBe(lines);
    await act(async () => {
      for (const [index, room] of rooms().entries()) report(room, index === 0);
    });
    await perTask(() => null);
    expect(container.querySelector('[data-markdown-pending]')).toBeNull();
    const near = drawnLines();
    expect(near.length).toBeGreaterThan(first);
    expect(near).toEqual(Array.from({ length: near.length }, (_, line) => `int line${line} = ${line};`));
    expect(near.length).toBeLessThan(lines / 2);

    rerender(<MarkdownMessage text={code} searchQuery={`line${lines - 1}`} />);
    expect(container.querySelector('[data-markdown-pending]')).not.toBeNull();
    await perTask(() => null);
    expect(container.querySelector('[data-markdown-pending]')).toBeNull();
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([`line${lines - 1}`]);
    expect(drawnLines().at(-1)).toBe(`int line${lines - 1} = ${lines - 1};`);
    expect(drawnLines().length).toBeLessThan(lines / 2);
    expect(container.querySelectorAll('pre')).toHaveLength(1);
  });

  it.each([
    // Only the first item's number counts: a list numbered "1." after its first is numbered on from it.
    ['a tight list numbered from 7', (index: number) => `${index === 0 ? 7 : 1}. item ${index}`, '\n', false],
    ['a loose bullet list', (index: number) => `- item ${index}`, '\n\n', true],
  ])('draws %s of one-line items in runs, a window at a time, numbered and spaced as the whole list', async (_case, item, join, loose) => {
    const count = LONG_LIST_ITEMS + 1_500;
    const { container } = render(<MarkdownMessage text={Array.from({ length: count }, (_, index) => item(index)).join(join)} />);
    await perTask(() => null);
    const runs = () => [...container.querySelectorAll('.markdown-list-run > ol, .markdown-list-run > ul')];
    const rooms = () => [...container.querySelectorAll<HTMLElement>('.markdown-list-room')];
    // The first run is drawn, the rest keep the height of their items in rooms of a few runs.
    const runsAll = Math.ceil(count / LIST_CHUNK_ITEMS);
    expect(runs()).toHaveLength(1);
    const roomItems = rooms().map((room) => parseFloat(room.style.height) / (loose ? 2.36 : 1.6));
    expect(roomItems.reduce((sum, items) => sum + items, 0)).toBeCloseTo(count - LIST_CHUNK_ITEMS, 4);
    expect(Math.max(...roomItems)).toBeCloseTo(LIST_ROOM_RUNS * LIST_CHUNK_ITEMS, 4);
    expect(rooms()).toHaveLength(Math.ceil(runsAll / LIST_ROOM_RUNS));
    // The first three rooms come near the view: their runs are drawn, the others not.
    await act(async () => {
      for (const [index, room] of rooms().entries()) report(room, index < 3);
    });
    await perTask(() => null);
    expect(container.querySelector('[data-markdown-pending]')).toBeNull();
    // The first run and the rest of its room's stretch, then two whole rooms.
    const drawnRuns = 3 * LIST_ROOM_RUNS;
    expect(runs()).toHaveLength(drawnRuns);
    expect(runs().map((run) => run.getAttribute('start'))).toEqual(Array.from({ length: drawnRuns }, (_, run) => (loose ? null : String(7 + run * LIST_CHUNK_ITEMS))));
    const items = [...container.querySelectorAll('li')];
    expect(items.map((drawn) => drawn.innerHTML)).toEqual(Array.from({ length: drawnRuns * LIST_CHUNK_ITEMS }, (_, index) => (loose ? `\n<p>item ${index}</p>\n` : `item ${index}`)));
  });

  it('draws a long table a window at a time: the chunks near the view and those holding a hit, the rest keeping their height and their place in the row count', async () => {
    // 40 chunks: the first drawn, the rest in rooms of at most 16 (chunks 1–15, 16–31 and 32–39).
    const rows = TABLE_CHUNK_ROWS * 40;
    const table = `| n | cell |\n|---|---|\n${Array.from({ length: rows }, (_, index) => `| ${index} | row${index}x |`).join('\n')}`;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return { width: this.tagName === 'TH' ? 80 : 0, height: this.tagName === 'TBODY' ? TABLE_CHUNK_ROWS * 20 : 0 } as DOMRect;
    });
    const { container, rerender } = render(<MarkdownMessage text={table} />);
    const drawnRows = () => [...container.querySelectorAll('tbody tr')].map((row) => Number(row.getAttribute('aria-rowindex')));
    await perTask(() => null);
    expect(container.querySelector('.markdown-table')?.hasAttribute('data-markdown-pending')).toBe(true);
    const rooms = () => [...container.querySelectorAll<HTMLElement>('.markdown-table-room')];
    expect(rooms().map((room) => room.style.height)).toEqual([15, 16, 8].map((chunks) => `${chunks * TABLE_CHUNK_ROWS * 20}px`));
    await act(async () => {
      for (const [index, room] of rooms().entries()) report(room, index === 0);
    });
    await perTask(() => null);
    expect(container.querySelector('[data-markdown-pending]')).toBeNull();
    expect(drawnRows()).toEqual(Array.from({ length: TABLE_CHUNK_ROWS * 16 }, (_, index) => index + 2));
    expect(container.querySelector('[role="table"]')?.getAttribute('aria-rowcount')).toBe(String(rows + 1));
    expect(container.querySelectorAll('[role="table"]')).toHaveLength(1);

    rerender(<MarkdownMessage text={table} searchQuery={`row${rows - 1}x`} />);
    expect(container.querySelector('.markdown-table')?.hasAttribute('data-markdown-pending')).toBe(true);
    await perTask(() => null);
    expect(container.querySelector('[data-markdown-pending]')).toBeNull();
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([`row${rows - 1}x`]);
    expect(drawnRows().at(-1)).toBe(rows + 1);
    expect(rooms().map((room) => room.style.height)).toEqual([16, 7].map((chunks) => `${chunks * TABLE_CHUNK_ROWS * 20}px`));
    vi.restoreAllMocks();
  });
});
