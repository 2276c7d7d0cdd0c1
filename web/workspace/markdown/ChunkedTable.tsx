// A long table, drawn as one scrollable table without holding the page: its chunks of rows are
// parsed on the markdown thread (markdown-parse-client.ts), and drawn in steps of one frame each, each
// chunk a row group of its own; a new search query is marked into the drawn chunks in such steps
// too (table-steps.ts). The head and the first chunk are drawn as a table laid out by its content;
// the column widths it took are kept, and every later chunk is a table of its own laid out fixed
// with those widths. A browser lays a table out whole whenever a row is added to it, so one table
// would make each step cost more than the one before; separate tables cost only their own rows.
// The columns line up because every piece has the same widths in the same box, and the roles of the
// pieces' parts make them one table to assistive technology.
import type { Element } from 'hast';
import { createElement, useEffect, useLayoutEffect, useRef, useState, type ComponentProps, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { useClock } from '../../shell/clock';
import { browserFrames } from '../../shell/live/frame-batch';
import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import { drawTree } from './draw-tree';
import type { TableChunks } from './table-chunks';
import { markdownParser } from './markdown-parse-client';
import { nextStepChunks, tableStep, tableStepPending } from './table-steps';

type PieceTag = 'thead' | 'tbody' | 'tr' | 'th' | 'td';

function withRole<Tag extends PieceTag>(tag: Tag, role: string) {
  return function TablePiece({ node: _node, ...props }: ComponentProps<Tag> & ExtraProps) {
    return createElement(tag, { ...props, role });
  };
}

/**
 * The components that draw a long table's rows: the table is drawn as several table elements, each
 * laid out on its own, that read as one table by the roles of their parts.
 */
export function tablePieceComponents(components: Components): Components {
  return {
    ...components,
    thead: withRole('thead', 'rowgroup'),
    tbody: withRole('tbody', 'rowgroup'),
    tr: withRole('tr', 'row'),
    th: withRole('th', 'columnheader'),
    td: withRole('td', 'cell'),
  };
}

interface RowGroupProps {
  rows: Element[];
  searchQuery: string;
  components: Components;
}

/** One chunk's rows as a row group, with the search's marks. */
const RowGroup = memoLocalised(function RowGroup({ rows, searchQuery, components }: RowGroupProps) {
  const body: Element = { type: 'element', tagName: 'tbody', properties: {}, children: rows };
  return drawTree({ type: 'root', children: [body] }, searchQuery, components);
});

/** A chunk's rows, or the fault that keeps them from being drawn (drawn by the block's error boundary). */
type ParsedRows = Element[] | Error;

/**
 * The parsed rows of each chunk, in the chunks' order, undefined while a chunk's first parse is
 * out. While a streamed reply changes a chunk, its previous rows stay until the new parse arrives.
 */
function useParsedChunks(head: string, texts: readonly string[]): (ParsedRows | undefined)[] {
  const [parsed, setParsed] = useState<(ParsedRows | undefined)[]>([]);
  const asked = useRef(new Map<number, { text: string; cancel: () => void }>());
  useEffect(() => {
    const parser = markdownParser();
    texts.forEach((text, index) => {
      const previous = asked.current.get(index);
      if (previous?.text === text) return;
      previous?.cancel();
      const cancel = parser.parse({ kind: 'rows', head, rows: text }, (tree) =>
        setParsed((list) => {
          const next = list.slice();
          next[index] = tree ? (tree.children as Element[]) : new RangeError('a chunk of table rows that cannot be drawn');
          return next;
        }),
      );
      asked.current.set(index, { text, cancel });
    });
  }, [head, texts]);
  useEffect(() => {
    const requests = asked.current;
    return () => {
      for (const request of requests.values()) request.cancel();
      requests.clear();
    };
  }, []);
  return texts.map((_, index) => parsed[index]);
}

/**
 * The query each drawn chunk is marked with, one entry a drawn chunk, advanced a step a frame: each
 * step starts after the frame that drew the last one, and its size follows the time the last one
 * took, on the page clock.
 */
function useTableSteps(ready: number, query: string): readonly string[] {
  const clock = useClock();
  const [marked, setMarked] = useState<readonly string[]>([]);
  const step = useRef({ chunks: 1, startedAt: null as number | null });
  const pending = tableStepPending(marked, ready, query);
  useEffect(() => {
    // Time spent waiting for a parse is no step's cost.
    if (!pending) {
      step.current.startedAt = null;
      return undefined;
    }
    let timer: unknown;
    // After the frame: the timer runs once that frame's style, layout and paint are done. One step
    // an update: this effect runs again only once the step it set is drawn.
    const cancelFrame = browserFrames.request(() => {
      timer = clock.setTimeout(() => {
        const now = clock.now();
        const last = step.current;
        if (last.startedAt !== null) last.chunks = nextStepChunks(last.chunks, now - last.startedAt);
        last.startedAt = now;
        setMarked((list) => tableStep(list, ready, query, last.chunks));
      }, 0);
    });
    return () => {
      cancelFrame();
      clock.clearTimeout(timer);
    };
  }, [clock, marked, pending, query, ready]);
  return marked;
}

/** The column widths the first rows took, and how many chunks the first table holds. */
interface PieceLayout {
  widths: number[];
  leading: number;
}

function Columns({ widths }: { widths: number[] }) {
  return (
    <colgroup>
      {widths.map((width, index) => (
        <col key={index} style={{ width }} />
      ))}
    </colgroup>
  );
}

interface ChunkedTableProps {
  table: TableChunks;
  /** The drawn header row group. */
  head: ReactNode;
  searchQuery: string;
  components: Components;
}

/** Keyed by the table's head: a new head is a new table with widths of its own. */
export function ChunkedTable({ table, head, searchQuery, components }: ChunkedTableProps) {
  const parsed = useParsedChunks(table.head, table.rows);
  let ready = 0;
  while (ready < parsed.length && parsed[ready] !== undefined) ready += 1;
  const marked = useTableSteps(ready, searchQuery);
  const drawn = Math.min(marked.length, ready);

  const firstTable = useRef<HTMLTableElement>(null);
  const [layout, setLayout] = useState<PieceLayout | null>(null);
  useLayoutEffect(() => {
    if (layout || drawn === 0 || !firstTable.current) return;
    const cells = firstTable.current.querySelectorAll<HTMLElement>(':scope > thead > tr > th');
    const widths = [...cells].map((cell) => cell.getBoundingClientRect().width);
    // A table not laid out (in a hidden view) has no widths yet: its next chunk joins the first
    // table and is measured with it.
    if (widths.length > 0 && widths.every((width) => width > 0)) setLayout({ widths, leading: drawn });
  }, [drawn, layout]);

  const group = (index: number) => {
    const rows = parsed[index];
    if (rows instanceof Error) throw rows;
    return <RowGroup key={index} rows={rows!} searchQuery={marked[index]!} components={components} />;
  };
  const leading = Math.min(drawn, layout?.leading ?? drawn);
  const columns = layout ? <Columns widths={layout.widths} /> : null;
  const later: ReactNode[] = [];
  for (let index = leading; index < drawn; index += 1) {
    later.push(
      <table key={index} role="presentation" className="markdown-table-fixed">
        {columns}
        {group(index)}
      </table>,
    );
  }
  return (
    <div className="markdown-table" tabIndex={0} role="region" aria-label={t('表格')}>
      <div role="table">
        <table ref={firstTable} role="presentation" className={layout ? 'markdown-table-fixed' : undefined}>
          {columns}
          {head}
          {Array.from({ length: leading }, (_, index) => group(index))}
        </table>
        {later}
      </div>
    </div>
  );
}
