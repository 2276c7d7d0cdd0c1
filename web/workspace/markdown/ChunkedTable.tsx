// A long table, drawn as one scrollable table without holding the page: its chunks of rows are
// parsed on the markdown thread (markdown-parse-client.ts) and drawn through the drawing queue, each
// chunk a row group of its own, as many a frame as the queue's budget allows; a new search query is
// marked into the drawn chunks the same way. The head and the first chunk are drawn as a table laid
// out by its content; the column widths it took are kept, and every later chunk is a table of its
// own laid out fixed with those widths. A browser lays a table out whole whenever a row is added to
// it, so one table would make each step cost more than the one before; separate tables cost only
// their own rows. The table is drawn in windows: a later chunk is drawn only once it comes near the
// view (or holds a hit of the search), and until then holds the height its rows will take. The
// columns line up because every piece has the same widths in the same box, and the roles of the
// pieces' parts make them one table to assistive technology, which is told how many rows it has and
// where each drawn row sits. Until every chunk is parsed and those near the view are drawn, the table
// says it is pending.
import type { Element } from 'hast';
import { createElement, useEffect, useMemo, useReducer, useRef, useState, type ComponentProps, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import { holdsHit } from '../search/highlights';
import { drawTree } from './draw-tree';
import { drawingQueue, type QueuedDrawing } from './drawing-queue';
import type { TableChunks } from './table-chunks';
import { lineBreaks } from './text-steps';
import { markdownParser, type ParseTicket } from './markdown-parse-client';
import type { ParsedTree, ParseRequest } from './parse-request';
import { measureTree } from './tree-depth';
import { useRoomsNear, WindowRoom, windowRooms } from './window-rooms';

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
  /** The place of the first of them among the table's rows, the header row's being 1. */
  firstRow: number;
  searchQuery: string;
  components: Components;
}

/** One chunk's rows as a row group, with the search's marks, each row saying where it sits. */
const RowGroup = memoLocalised(function RowGroup({ rows, firstRow, searchQuery, components }: RowGroupProps) {
  const placed = rows.map((row, index): Element => ({ ...row, properties: { ...row.properties, ariaRowIndex: firstRow + index } }));
  const body: Element = { type: 'element', tagName: 'tbody', properties: {}, children: placed };
  return drawTree({ type: 'root', children: [body] }, searchQuery, components);
});

/** A chunk's rows and the cost of drawing them, or the fault that keeps them from being drawn (drawn by the block's error boundary). */
type ParsedRows = { rows: Element[]; cost: number } | Error;

const chunkRows = (tree: ParsedTree): ParsedRows => (tree ? { rows: tree.children as Element[], cost: measureTree(tree).cost } : new RangeError('a chunk of table rows that cannot be drawn'));

/**
 * The parsed rows of each chunk, in the chunks' order, undefined while a chunk's first parse is
 * out; those parsed before (the table opened again) at once. While a streamed reply changes a
 * chunk, its previous rows stay until the new parse arrives. The answers of a frame come in one
 * update: each is put in place in the one list, which is not copied for each.
 */
function useParsedChunks(head: string, texts: readonly string[]): (ParsedRows | undefined)[] {
  const [parsed] = useState<(ParsedRows | undefined)[]>(() =>
    texts.map((rows) => {
      const kept = markdownParser().cached({ kind: 'rows', head, rows });
      return kept === undefined ? undefined : chunkRows(kept);
    }),
  );
  const [, answered] = useReducer((count: number) => count + 1, 0);
  const asked = useRef(new Map<number, { text: string; ticket: ParseTicket | null }>());
  useEffect(() => {
    const parser = markdownParser();
    texts.forEach((text, index) => {
      const previous = asked.current.get(index);
      if (previous?.text === text) return;
      previous?.ticket?.cancel('superseded');
      const request: ParseRequest = { kind: 'rows', head, rows: text };
      const answer = (tree: ParsedTree) => {
        parsed[index] = chunkRows(tree);
        answered();
      };
      const kept = parser.cached(request);
      if (kept !== undefined && previous === undefined) {
        asked.current.set(index, { text, ticket: null });
        if (parsed[index] === undefined) answer(kept);
        return;
      }
      // An answer only keeps the rows; drawing them is a step of its own (`useTableSteps`).
      asked.current.set(index, { text, ticket: parser.parse(request, answer, { cost: 0 }) });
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

/**
 * The query each chunk is drawn with, undefined while it is not drawn: each ready chunk that is
 * wanted and not yet drawn with the query is a step of the drawing queue, in order, so a frame draws
 * as many as its budget allows.
 */
function useTableSteps(parsed: readonly (ParsedRows | undefined)[], ready: number, wanted: (index: number) => boolean, query: string, inView: boolean): readonly (string | undefined)[] {
  const [marked, setMarked] = useState<readonly (string | undefined)[]>([]);
  const latest = useRef(marked);
  latest.current = marked;
  const queued = useRef(new Map<number, { query: string; job: QueuedDrawing }>());
  useEffect(() => {
    const jobs = queued.current;
    for (let index = 0; index < ready; index += 1) {
      const job = jobs.get(index);
      if (latest.current[index] === query || !wanted(index)) continue;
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
            setMarked((list) => {
              const next = list.slice();
              next[index] = query;
              return next;
            });
          },
        }, inView),
      });
    }
    for (const { job } of jobs.values()) job.setInView(inView);
  });
  useEffect(() => {
    const jobs = queued.current;
    return () => {
      for (const { job } of jobs.values()) job.cancel();
      jobs.clear();
    };
  }, []);
  return marked;
}

/** The column widths the first rows took, how many chunks the first table holds, and the height of a row. */
interface PieceLayout {
  widths: number[];
  leading: number;
  rowHeight: number;
}

/** A row's height before one is measured, in pixels. */
const GUESSED_ROW_HEIGHT = 30;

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
  /** The drawn header row group, null while the head is parsed: the rows are asked for meanwhile. */
  head: ReactNode | null;
  /** What the block showed before it became a long table: shown until the head and the first chunk are drawn. */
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
  // Where each chunk's rows begin among the table's rows (the header row is the first).
  const firstRows = useMemo(() => {
    const starts: number[] = [];
    let row = 2;
    for (const chunk of table.rows) {
      starts.push(row);
      row += lineBreaks(chunk) + 1;
    }
    return { starts, rows: row - 1 };
  }, [table.rows]);
  const hits = useMemo(() => table.rows.map(holdsHit(searchQuery)), [table.rows, searchQuery]);
  // Whether each room of chunks not drawn is near the view; a chunk once drawn stays.
  const [near, nearRoom] = useRoomsNear();
  // The first chunk of the room each chunk not drawn lies in (worked out below, once it is known
  // which are drawn; the steps ask only after the render).
  let roomOf: readonly number[] = [];

  const firstTable = useRef<HTMLTableElement>(null);
  const [layout, setLayout] = useState<PieceLayout | null>(null);
  // Until the first chunk's widths are measured only it is drawn; a table not laid out (in a hidden
  // view) has no widths yet, and its later chunks join the first table, measured with it.
  const [unmeasured, setUnmeasured] = useState(false);
  const wanted = (index: number) => index === 0 || unmeasured || (layout !== null && (near.get(roomOf[index] ?? index) === true || hits[index]!));
  const marked = useTableSteps(parsed, ready, wanted, searchQuery, inView);
  const isDrawn = (index: number) => index < ready && marked[index] !== undefined;
  let leading = isDrawn(0) ? 1 : 0;
  if (!layout && unmeasured) while (isDrawn(leading)) leading += 1;
  // Nothing of the table is drawn before its head.
  leading = head === null ? 0 : Math.min(leading, layout?.leading ?? leading);
  const windows = windowRooms(leading, table.rows.length, isDrawn);
  const { rooms } = windows;
  roomOf = windows.roomOf;
  // Measured in the frame after the first rows are put in the page, where the browser lays them out
  // in any case, and not in the step that put them there: that step stays as short as its rows.
  useEffect(() => {
    if (layout || leading === 0) return undefined;
    const frame = requestAnimationFrame(() => {
      const first = firstTable.current;
      if (!first) return;
      const cells = first.querySelectorAll<HTMLElement>(':scope > thead > tr > th');
      const widths = [...cells].map((cell) => cell.getBoundingClientRect().width);
      const bodyRows = first.querySelectorAll(':scope > tbody > tr').length;
      const bodyHeight = [...first.tBodies].reduce((height, body) => height + body.getBoundingClientRect().height, 0);
      if (widths.length > 0 && widths.every((width) => width > 0)) setLayout({ widths, leading, rowHeight: bodyRows > 0 && bodyHeight > 0 ? bodyHeight / bodyRows : GUESSED_ROW_HEIGHT });
      else setUnmeasured(true);
    });
    return () => cancelAnimationFrame(frame);
  }, [leading, layout]);
  // A chunk not yet seen may be near the view.
  let pending = ready < table.rows.length || (layout === null && !unmeasured);
  for (let index = 0; index < table.rows.length && !pending; index += 1) {
    if (wanted(index) ? marked[index] !== searchQuery : index >= leading && !isDrawn(index) && !near.has(roomOf[index]!)) pending = true;
  }

  const group = (index: number) => {
    const rows = parsed[index];
    if (rows instanceof Error) throw rows;
    return <RowGroup key={index} rows={rows!.rows} firstRow={firstRows.starts[index]!} searchQuery={marked[index]!} components={components} />;
  };
  const columns = layout ? <Columns widths={layout.widths} /> : null;
  const later: ReactNode[] = [];
  if (layout) {
    const rowsFrom = (first: number, end: number) => (firstRows.starts[end] ?? firstRows.rows + 1) - firstRows.starts[first]!;
    let room = 0;
    for (let index = leading; index < table.rows.length; index += 1) {
      if (isDrawn(index)) {
        later.push(
          <table key={index} role="presentation" className="markdown-table-fixed">
            {columns}
            {group(index)}
          </table>,
        );
        continue;
      }
      const { first, end } = rooms[room]!;
      room += 1;
      later.push(<WindowRoom key={`room ${first}`} as="div" className="markdown-table-room" first={first} height={`${rowsFrom(first, end) * layout.rowHeight}px`} near={nearRoom} />);
      index = end - 1;
    }
  }
  if (leading === 0 && (before || head === null)) {
    return (
      <>
        {before}
        <template data-markdown-pending="" />
      </>
    );
  }
  return (
    <div className="markdown-table" tabIndex={0} role="region" aria-label={t('表格')} aria-busy={pending || undefined} data-markdown-pending={pending ? '' : undefined}>
      <div role="table" aria-rowcount={firstRows.rows}>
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
