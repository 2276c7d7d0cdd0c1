// A long code block's code, drawn in windows: its pieces of whole lines (tree-pieces.ts) are drawn a
// step each through the drawing queue, in order, but only those that come near the view or hold a
// hit of the search; each run of pieces not drawn holds the height of its lines. A drawn piece stays,
// a block of its own laid out only near the view. So opening a long code block costs what is near
// the view, however long the block. Until every piece near the view or holding a hit is drawn, a
// hidden mark says the drawing is pending.
import type { ElementContent } from 'hast';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import type { Components } from 'react-markdown';

import { holdsHit } from '../search/highlights';
import { NodesPiece, PendingMark } from './draw-tree';
import { drawingQueue } from './drawing-queue';
import { hastText } from './hast-text';
import type { TreePiece } from './tree-pieces';
import { useRoomsNear, WindowRoom, windowRooms } from './window-rooms';

/** The height of a code line, the code's line height. */
const LINE_EM = 1.55;

/** A piece of a code block's code: whole lines, as wide as its longest so that nothing is clipped. */
function CodeLines({ lines, children }: { lines: number; children: ReactNode }) {
  return (
    <span className="markdown-code-lines" style={{ containIntrinsicSize: `auto ${lines * LINE_EM}em` }}>
      {children}
    </span>
  );
}

type CodePiece = { nodes: ElementContent[]; cost: number; lines: number };

const codePieces = (pieces: readonly TreePiece[]): CodePiece[] => pieces.map((piece) => ('nodes' in piece ? { nodes: piece.nodes, cost: piece.cost, lines: piece.lines ?? 0 } : { nodes: [piece.element], cost: piece.cost, lines: 0 }));

interface CodeWindowsProps {
  pieces: readonly TreePiece[];
  searchQuery: string;
  components: Components;
  /** Whether the block is in view: its steps go first. */
  inView: boolean;
}

export function CodeWindows({ pieces: cut, searchQuery, components, inView }: CodeWindowsProps) {
  const pieces = useMemo(() => codePieces(cut), [cut]);
  // The code's every line ends with a line break, its last one too.
  const lines = (index: number) => Math.max(1, pieces[index]!.lines);
  const hits = useMemo(() => {
    const hit = holdsHit(searchQuery);
    return searchQuery.trim() === '' ? null : pieces.map((piece) => hit(piece.nodes.map(hastText).join('')));
  }, [pieces, searchQuery]);
  const [drawn, setDrawn] = useState<ReadonlySet<number>>(() => new Set([0]));
  const [near, nearRoom] = useRoomsNear();
  const { rooms } = windowRooms(0, pieces.length, (index) => drawn.has(index));
  // Every piece of a room seen near the view is drawn, though drawing its first piece makes the rest
  // a room of its own, not seen yet.
  const [nearPieces] = useState(() => new Set<number>());
  for (const room of rooms) if (near.get(room.first) === true) for (let index = room.first; index < room.end; index += 1) nearPieces.add(index);
  let next: number | undefined;
  for (let index = 0; index < pieces.length && next === undefined; index += 1) if (!drawn.has(index) && (nearPieces.has(index) || hits?.[index] === true)) next = index;
  useEffect(() => {
    if (next === undefined) return undefined;
    const job = drawingQueue().add({ cost: pieces[next]!.cost, run: () => setDrawn((before) => new Set(before).add(next)) }, inView);
    return () => job.cancel();
  }, [next, pieces, inView]);
  // A room not yet seen may be near the view.
  const pending = next !== undefined || rooms.some((room) => !near.has(room.first) && !nearPieces.has(room.first));

  const drawnPieces: ReactNode[] = [];
  let room = 0;
  for (let index = 0; index < pieces.length; index += 1) {
    if (drawn.has(index)) {
      drawnPieces.push(
        <CodeLines key={index} lines={lines(index)}>
          <NodesPiece nodes={pieces[index]!.nodes} searchQuery={searchQuery} components={components} />
        </CodeLines>,
      );
      continue;
    }
    const { first, end } = rooms[room]!;
    room += 1;
    let height = 0;
    for (let inRoom = first; inRoom < end; inRoom += 1) height += lines(inRoom);
    drawnPieces.push(<WindowRoom key={`room ${first}`} as="span" className="markdown-code-room" first={first} height={`${height * LINE_EM}em`} near={nearRoom} />);
    index = end - 1;
  }
  return (
    <>
      {drawnPieces}
      {pending ? <PendingMark /> : null}
    </>
  );
}
