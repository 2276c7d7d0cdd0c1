// A long table, drawn as one scrollable table without holding the page: its chunks of rows are
// parsed on the markdown thread (markdown-parse-client.ts) and drawn through the drawing queue, each
// chunk a row group of its own, as many a frame as the queue's budget allows; a new search query is
// marked into the drawn chunks the same way. The head and the first chunk are drawn as a table laid
// out by its content; the column widths it took are kept, and every later chunk is a table of its
// own laid out fixed with those widths. A browser lays a table out whole whenever a row is added to
// it, so one table would make each step cost more than the one before; separate tables cost only
// their own rows. (Skipping the layout of chunks out of view would also take their rows out of
// what assistive technology reads.) The columns line up because every piece has the same widths in the same box, and
// the roles of the pieces' parts make them one table to assistive technology. Until its last row is
// drawn the table says it is pending.
import type { Element } from 'hast';
import { createElement, useEffect, useLayoutEffect, useRef, useState, type ComponentProps, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import { drawTree } from './draw-tree';
import { drawingQueue, type QueuedDrawing } from './drawing-queue';
import type { TableChunks } from './table-chunks';
import { markdownParser, type ParseTicket } from './markdown-parse-client';
import type { ParsedTree, ParseRequest } from './parse-request';
import { measureTree } from './tree-depth';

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

/** A chunk's rows and the cost of drawing them, or the fault that keeps them from being drawn (drawn by the block's error boundary). */
type ParsedRows = { rows: Element[]; cost: number } | Error;

const chunkRows = (tree: ParsedTree): ParsedRows => (tree ? { rows: tree.children as Element[], cost: measureTree(tree).cost } : new RangeError('a chunk of table rows that cannot be drawn'));

/**
 * The parsed rows of each chunk, in the chunks' order, undefined while a chunk's first parse is
 * out; those parsed before (the table opened again) at once. While a streamed reply changes a
 * chunk, its previous rows stay until the new parse arrives.
 */
function useParsedChunks(head: string, texts: readonly string[]): (ParsedRows | undefined)[] {
  const [parsed, setParsed] = useState<(ParsedRows | undefined)[]>(() =>
    texts.map((rows) => {
      const kept = markdownParser().cached({ kind: 'rows', head, rows });
      return kept === undefined ? undefined : chunkRows(kept);
    }),
  );
  const asked = useRef(new Map<number, { text: string; ticket: ParseTicket | null }>());
  useEffect(() => {
    const parser = markdownParser();
    texts.forEach((text, index) => {
      const previous = asked.current.get(index);
      if (previous?.text === text) return;
      previous?.ticket?.cancel('superseded');
      const request: ParseRequest = { kind: 'rows', head, rows: text };
      const answer = (tree: ParsedTree) =>
        setParsed((list) => {
          const next = list.slice();
          next[index] = chunkRows(tree);
          return next;
        });
      const kept = parser.cached(request);
      if (kept !== undefined && previous === undefined) {
        asked.current.set(index, { text, ticket: null });
        if (parsed[index] === undefined) answer(kept);
        return;
      }
      asked.current.set(index, { text, ticket: parser.parse(request, answer) });
    });
    // The rows first drawn from kept answers are read once; later answers come through `answer`.
  }, [head, texts]);
  useEffect(() => {
    const requests = asked.current;
    return () => {
      for (const request of requests.values()) request.ticket?.cancel('left');
      requests.clear();
    };
  }, []);
  return texts.map((_, index) => parsed[index]);
}

/** The query each chunk is drawn with, one entry a drawn chunk: `query` put at `index`, every chunk before it drawn. */
function withChunk(marked: readonly string[], index: number, query: string): readonly string[] {
  if (marked[index] === query && index < marked.length) return marked;
  const next = marked.slice();
  while (next.length < index) next.push(query);
  next[index] = query;
  return next;
}

/**
 * The query each drawn chunk is marked with, one entry a drawn chunk: each ready chunk not yet drawn
 * with the query is a step of the drawing queue, in order, so a frame draws as many as its budget
 * allows.
 */
function useTableSteps(parsed: readonly (ParsedRows | undefined)[], ready: number, query: string, inView: boolean): readonly string[] {
  const [marked, setMarked] = useState<readonly string[]>([]);
  const latest = useRef(marked);
  latest.current = marked;
  const queued = useRef(new Map<number, { query: string; job: QueuedDrawing }>());
  useEffect(() => {
    const jobs = queued.current;
    for (let index = 0; index < ready; index += 1) {
      const job = jobs.get(index);
      if (latest.current[index] === query && index < latest.current.length) continue;
      if (job?.query === query) continue;
      job?.job.cancel();
      const rows = parsed[index];
      const cost = rows && !(rows instanceof Error) ? rows.cost : 1;
      jobs.set(index, {
        query,
        job: drawingQueue().add({
          cost,
          run: () => {
            jobs.delete(index);
            setMarked((list) => withChunk(list, index, query));
          },
        }, inView),
      });
    }
    for (const { job } of jobs.values()) job.setInView(inView);
  }, [parsed, ready, query, inView]);
  useEffect(() => {
    const jobs = queued.current;
    return () => {
      for (const { job } of jobs.values()) job.cancel();
      jobs.clear();
    };
  }, []);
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
  /** What the block showed before it became a long table: shown until the first chunk is drawn. */
  before?: ReactNode;
  /** Whether the table is in view: its steps go first. */
  inView?: boolean;
  searchQuery: string;
  components: Components;
}

/** Keyed by the table's head: a new head is a new table with widths of its own. */
export function ChunkedTable({ table, head, before = null, searchQuery, inView = false, components }: ChunkedTableProps) {
  const parsed = useParsedChunks(table.head, table.rows);
  let ready = 0;
  while (ready < parsed.length && parsed[ready] !== undefined) ready += 1;
  const marked = useTableSteps(parsed, ready, searchQuery, inView);
  const ranked = Math.min(marked.length, ready);

  const firstTable = useRef<HTMLTableElement>(null);
  const [layout, setLayout] = useState<PieceLayout | null>(null);
  // Until the first chunk's widths are measured only it is drawn; a table not laid out (in a hidden
  // view) has no widths yet, and its later chunks join the first table, measured with it.
  const [unmeasured, setUnmeasured] = useState(false);
  const leading = Math.min(ranked, layout?.leading ?? (unmeasured ? ranked : 1));
  const drawn = layout ? ranked : leading;
  useLayoutEffect(() => {
    if (layout || drawn === 0 || !firstTable.current) return;
    const cells = firstTable.current.querySelectorAll<HTMLElement>(':scope > thead > tr > th');
    const widths = [...cells].map((cell) => cell.getBoundingClientRect().width);
    if (widths.length > 0 && widths.every((width) => width > 0)) setLayout({ widths, leading: drawn });
    else setUnmeasured(true);
  }, [drawn, layout]);
  const pending = drawn < table.rows.length || marked.slice(0, drawn).some((query) => query !== searchQuery);

  const group = (index: number) => {
    const rows = parsed[index];
    if (rows instanceof Error) throw rows;
    return <RowGroup key={index} rows={rows!.rows} searchQuery={marked[index]!} components={components} />;
  };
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
  if (drawn === 0 && before) {
    return (
      <>
        {before}
        <template data-markdown-pending="" />
      </>
    );
  }
  return (
    <div className="markdown-table" tabIndex={0} role="region" aria-label={t('表格')} aria-busy={pending || undefined} data-markdown-pending={pending ? '' : undefined}>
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
