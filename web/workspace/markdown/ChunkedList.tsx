// A long list, drawn without holding the page: its runs of items (list-chunks.ts) are parsed on the
// markdown thread and drawn through the drawing queue, each run a list of its own that starts at its
// first item's number and is loose or tight as the whole list; together they are spaced as one list.
// The list is drawn in windows, as a long table is: the first run at once, a later one once it comes
// near the view (or holds a hit of the search), holding the height of its items until then; the runs
// near the view are parsed first, known from the first render. Until every run is parsed and those near the view are drawn, the
// list is busy, and each room or run still to come says it is pending.
import type { ElementContent } from 'hast';
import { useCallback, useMemo, type ReactNode } from 'react';
import type { Components } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { holdsHit } from '../search/highlights';
import { itemsRequest } from './block-plan';
import { useChunkSteps, useParsedChunks } from './chunk-steps';
import { drawTree } from './draw-tree';
import type { ListChunks } from './list-chunks';
import type { ParseContext } from './parse-request';
import { useRoomsNear, WindowRoom, windowRooms } from './window-rooms';

/**
 * The most runs one room holds: a room is as tall as a few views, so that what is near the view,
 * parsed and drawn first, is about what the reader sees.
 */
export const LIST_ROOM_RUNS = 2;

/** The height of an item before it is drawn, in lines of the reply's text. */
const itemLines = (loose: boolean) => (loose ? 2.36 : 1.6);

interface ListRunProps {
  nodes: ElementContent[];
  items: number;
  loose: boolean;
  searchQuery: string;
  /** Whether it is still to be drawn with a newer query. */
  pending: boolean;
  components: Components;
}

const ListRun = memoLocalised(function ListRun({ nodes, items, loose, searchQuery, pending, components }: ListRunProps) {
  return (
    <div className="markdown-list-run" style={{ containIntrinsicSize: `auto ${items * itemLines(loose)}em` }} data-markdown-pending={pending ? '' : undefined}>
      {drawTree({ type: 'root', children: nodes }, searchQuery, components)}
    </div>
  );
});

interface ChunkedListProps {
  list: ListChunks;
  /** What the items take from the rest of the text. */
  context?: ParseContext;
  /**
   * What a streamed block showed before it became a long list: shown until a run is drawn. Without
   * it the rooms stand from the start, so that the runs in view are known, and parsed, first.
   */
  before: ReactNode;
  inView?: boolean;
  searchQuery: string;
  components: Components;
}

/** Keyed by the list's first number, looseness and context: its runs are read anew when one changes. */
export function ChunkedList({ list, context, before, inView = false, searchQuery, components }: ChunkedListProps) {
  const request = useCallback((_items: string, index: number) => itemsRequest(list, index, context), [list, context]);
  const hits = useMemo(() => list.runs.map(holdsHit(searchQuery)), [list.runs, searchQuery]);
  const [near, nearRoom] = useRoomsNear();
  // The first run of the room each run not drawn lies in (worked out below, once it is known which
  // are drawn; the steps ask only after the render).
  let roomOf: readonly number[] = [];
  const soon = (index: number) => near.get(roomOf[index] ?? index) === true || hits[index]!;
  // The first run is drawn first: the list's rooms, and what is near the view, are known from then.
  const parsed = useParsedChunks(list.runs, request, soon);
  const wanted = (index: number) => index === 0 || soon(index);
  const marked = useChunkSteps(parsed, wanted, searchQuery, inView);
  const isDrawn = (index: number) => parsed[index] !== undefined && marked[index] !== undefined;
  const windows = windowRooms(0, list.runs.length, isDrawn, LIST_ROOM_RUNS);
  roomOf = windows.roomOf;
  // A run is still to come while its parse is out, or while it is wanted and not drawn with the
  // query; one far from the view, parsed, is as drawn as it will be. Each room and run says so of
  // its own, so that what is in view tells when it is drawn.
  const toCome = (index: number) => parsed[index] === undefined || (wanted(index) ? marked[index] !== searchQuery : !isDrawn(index) && !near.has(roomOf[index]!));
  let pending = false;
  for (let index = 0; index < list.runs.length && !pending; index += 1) pending = toCome(index);
  // Until a run is drawn, the list shows what the block showed before, if anything.
  if (before && windows.rooms.reduce((runs, { first, end }) => runs + end - first, 0) === list.runs.length) {
    return (
      <>
        {before}
        <template data-markdown-pending="" />
      </>
    );
  }
  const itemsIn = (index: number) => (list.before[index + 1] ?? list.items) - list.before[index]!;
  const drawn: ReactNode[] = [];
  let room = 0;
  for (let index = 0; index < list.runs.length; index += 1) {
    const run = parsed[index];
    if (isDrawn(index)) {
      if (run instanceof Error) throw run;
      drawn.push(<ListRun key={index} nodes={run!.nodes} items={itemsIn(index)} loose={list.loose} searchQuery={marked[index]!} pending={marked[index] !== searchQuery} components={components} />);
      continue;
    }
    const { first, end } = windows.rooms[room]!;
    room += 1;
    const items = (list.before[end] ?? list.items) - list.before[first]!;
    let roomPending = false;
    for (let part = first; part < end && !roomPending; part += 1) roomPending = toCome(part);
    drawn.push(<WindowRoom key={`room ${first}`} as="div" className="markdown-list-room" first={first} height={`${items * itemLines(list.loose)}em`} near={nearRoom} pending={roomPending} />);
    index = end - 1;
  }
  return (
    <div className="markdown-list" aria-busy={pending || undefined}>
      {drawn}
    </div>
  );
}
