// A long list, drawn without holding the page: its runs of items (list-chunks.ts) are parsed on the
// markdown thread and drawn through the drawing queue, each run a list of its own that starts at its
// first item's number and is loose or tight as the whole list; together they are spaced as one list.
// The list is drawn in windows, as a long table is: the first run at once, a later one once it comes
// near the view (or holds a hit of the search), holding the height of its items until then. Until
// every run is parsed and those near the view are drawn, the list says it is pending.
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

/** The height of an item before it is drawn, in lines of the reply's text. */
const itemLines = (loose: boolean) => (loose ? 2.36 : 1.6);

const ListRun = memoLocalised(function ListRun({ nodes, items, loose, searchQuery, components }: { nodes: ElementContent[]; items: number; loose: boolean; searchQuery: string; components: Components }) {
  return (
    <div className="markdown-list-run" style={{ containIntrinsicSize: `auto ${items * itemLines(loose)}em` }}>
      {drawTree({ type: 'root', children: nodes }, searchQuery, components)}
    </div>
  );
});

interface ChunkedListProps {
  list: ListChunks;
  /** What the items take from the rest of the text. */
  context?: ParseContext;
  /** What the block showed before it became a long list: shown until the first run is drawn. */
  before: ReactNode;
  inView?: boolean;
  searchQuery: string;
  components: Components;
}

/** Keyed by the list's first number, looseness and context: its runs are read anew when one changes. */
export function ChunkedList({ list, context, before, inView = false, searchQuery, components }: ChunkedListProps) {
  const request = useCallback((_items: string, index: number) => itemsRequest(list, index, context), [list, context]);
  const parsed = useParsedChunks(list.runs, request);
  let ready = 0;
  while (ready < parsed.length && parsed[ready] !== undefined) ready += 1;
  const hits = useMemo(() => list.runs.map(holdsHit(searchQuery)), [list.runs, searchQuery]);
  const [near, nearRoom] = useRoomsNear();
  let roomOf: readonly number[] = [];
  const wanted = (index: number) => index === 0 || near.get(roomOf[index] ?? index) === true || hits[index]!;
  const marked = useChunkSteps(parsed, ready, wanted, searchQuery, inView);
  const isDrawn = (index: number) => index < ready && marked[index] !== undefined;
  const windows = windowRooms(0, list.runs.length, isDrawn);
  roomOf = windows.roomOf;
  let pending = ready < list.runs.length;
  for (let index = 0; index < list.runs.length && !pending; index += 1) {
    if (wanted(index) ? marked[index] !== searchQuery : !isDrawn(index) && !near.has(roomOf[index]!)) pending = true;
  }
  if (!isDrawn(0)) {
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
      drawn.push(<ListRun key={index} nodes={run!.nodes} items={itemsIn(index)} loose={list.loose} searchQuery={marked[index]!} components={components} />);
      continue;
    }
    const { first, end } = windows.rooms[room]!;
    room += 1;
    const items = (list.before[end] ?? list.items) - list.before[first]!;
    drawn.push(<WindowRoom key={`room ${first}`} as="div" className="markdown-list-room" first={first} height={`${items * itemLines(list.loose)}em`} near={nearRoom} />);
    index = end - 1;
  }
  return (
    <div className="markdown-list" aria-busy={pending || undefined} data-markdown-pending={pending ? '' : undefined}>
      {drawn}
    </div>
  );
}
