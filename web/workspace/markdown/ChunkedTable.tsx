// A long table, drawn as one scrollable table without holding the page: its chunks of rows are
// parsed off the page's thread (table-rows-client.ts), and drawn in steps of one frame each, each
// chunk a row group of its own; a new search query is marked into the drawn chunks in such steps
// too (table-steps.ts). Once the head and the first chunk are drawn, the column widths they took
// are kept and the table is laid out fixed, so a further chunk does not measure every row again for
// the widths.
import type { Element, Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { Components } from 'react-markdown';

import { useClock } from '../../shell/clock';
import { browserFrames } from '../../shell/live/frame-batch';
import { memoLocalised } from '../../shell/localised-memo';
import { t } from '../../shell/messages';
import { searchHitsPlugin } from './search-hits-plugin';
import type { TableChunks } from './table-chunks';
import { tableRowsParser, type ParsedRows } from './table-rows-client';
import { nextStepChunks, tableStep, tableStepPending } from './table-steps';

interface RowGroupProps {
  rows: Element[];
  searchQuery: string;
  components: Components;
}

/** One chunk's rows as a row group, with the search's marks. */
const RowGroup = memoLocalised(function RowGroup({ rows, searchQuery, components }: RowGroupProps) {
  const marked = searchQuery.trim() !== '';
  // The marks are set into a copy: the parsed rows are kept for the next query.
  const body: Element = { type: 'element', tagName: 'tbody', properties: {}, children: marked ? structuredClone(rows) : rows };
  const tree: Root = { type: 'root', children: [body] };
  if (marked) searchHitsPlugin({ query: searchQuery })(tree);
  return toJsxRuntime(tree, { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true, passKeys: true, passNode: true });
});

/**
 * The parsed rows of each chunk, in the chunks' order, undefined while a chunk's first parse is
 * out. While a streamed reply changes a chunk, its previous rows stay until the new parse arrives.
 */
function useParsedChunks(head: string, texts: readonly string[]): (ParsedRows | undefined)[] {
  const [parsed, setParsed] = useState<(ParsedRows | undefined)[]>([]);
  const asked = useRef(new Map<number, { text: string; cancel: () => void }>());
  useEffect(() => {
    const parser = tableRowsParser();
    texts.forEach((text, index) => {
      const previous = asked.current.get(index);
      if (previous?.text === text) return;
      previous?.cancel();
      const cancel = parser.parse(head, text, (rows) =>
        setParsed((list) => {
          const next = list.slice();
          next[index] = rows;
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

  const tableElement = useRef<HTMLTableElement>(null);
  const [widths, setWidths] = useState<number[] | null>(null);
  useLayoutEffect(() => {
    if (widths || drawn === 0 || !tableElement.current) return;
    const cells = tableElement.current.querySelectorAll<HTMLElement>(':scope > thead > tr > th');
    const measured = [...cells].map((cell) => cell.getBoundingClientRect().width);
    // A table not laid out (in a hidden view) has no widths yet: the next chunk measures again.
    if (measured.length > 0 && measured.every((width) => width > 0)) setWidths(measured);
  }, [drawn, widths]);

  const groups = parsed.slice(0, drawn).map((rows, index) => {
    if (rows instanceof Error) throw rows;
    return <RowGroup key={index} rows={rows!} searchQuery={marked[index]!} components={components} />;
  });
  return (
    <div className="markdown-table" tabIndex={0} role="region" aria-label={t('表格')}>
      <table ref={tableElement} className={widths ? 'markdown-table-fixed' : undefined}>
        {widths ? (
          <colgroup>
            {widths.map((width, index) => (
              <col key={index} style={{ width }} />
            ))}
          </colgroup>
        ) : null}
        {head}
        {groups}
      </table>
    </div>
  );
}
