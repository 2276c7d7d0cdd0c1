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
import { createElement, useCallback, useEffect, useMemo, useRef, useState, type ComponentProps, type ReactNode } from 'react';
import type { Components, ExtraProps } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import { holdsHit } from '../search/highlights';
import { inContext } from './block-plan';
import { useChunkSteps, useParsedChunks } from './chunk-steps';
import { drawTree } from './draw-tree';
import type { TableChunks } from './table-chunks';
import { lineBreaks } from './text-steps';
import type { ParseContext } from './parse-request';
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
  /** What the table's rows take from the rest of the text. */
  context?: ParseContext;
  /** The drawn header row group, null while the head is parsed: the rows are asked for meanwhile. */
  head: ReactNode | null;
  /** What the block showed before it became a long table: shown until the head and the first chunk are drawn. */
  before?: ReactNode;
  /** Whether the table is in view: its steps go first. */
  inView?: boolean;
  searchQuery: string;
  components: Components;
}

/** Keyed by the table's head and context: a new head is a new table with widths of its own. */
export function ChunkedTable({ table, context, head, before = null, searchQuery, inView = false, components }: ChunkedTableProps) {
  const request = useCallback((rows: string) => inContext({ kind: 'rows', head: table.head, rows }, context), [table.head, context]);
  // Whether each room of chunks not drawn is near the view; a chunk once drawn stays.
  const [near, nearRoom] = useRoomsNear();
  // The first chunk of the room each chunk not drawn lies in (worked out below, once it is known
  // which are drawn; the steps ask only after the render).
  let roomOf: readonly number[] = [];
  const hits = useMemo(() => table.rows.map(holdsHit(searchQuery)), [table.rows, searchQuery]);
  const soon = (index: number) => near.get(roomOf[index] ?? index) === true || hits[index]!;
  const parsed = useParsedChunks(table.rows, request, soon);
  const allParsed = parsed.every((chunk) => chunk !== undefined);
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

  const firstTable = useRef<HTMLTableElement>(null);
  const [layout, setLayout] = useState<PieceLayout | null>(null);
  // Until the first chunk's widths are measured only it is drawn; a table not laid out (in a hidden
  // view) has no widths yet, and its later chunks join the first table, measured with it.
  const [unmeasured, setUnmeasured] = useState(false);
  const wanted = (index: number) => index === 0 || unmeasured || (layout !== null && soon(index));
  const marked = useChunkSteps(parsed, wanted, searchQuery, inView);
  const isDrawn = (index: number) => parsed[index] !== undefined && marked[index] !== undefined;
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
  let pending = !allParsed || (layout === null && !unmeasured);
  for (let index = 0; index < table.rows.length && !pending; index += 1) {
    if (wanted(index) ? marked[index] !== searchQuery : index >= leading && !isDrawn(index) && !near.has(roomOf[index]!)) pending = true;
  }

  const group = (index: number) => {
    const rows = parsed[index];
    if (rows instanceof Error) throw rows;
    return <RowGroup key={index} rows={rows!.nodes} firstRow={firstRows.starts[index]!} searchQuery={marked[index]!} components={components} />;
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
