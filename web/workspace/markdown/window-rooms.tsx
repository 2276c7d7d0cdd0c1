// The rooms of a part of a reply drawn in windows (a long table's chunks, a long code block's pieces):
// each run of parts not drawn holds the height they will take in one element, watched for coming
// near the view, so the watched elements are a share of the parts, and a part is drawn once its room
// comes near the view.
import { createElement, useReducer, useRef, useState } from 'react';

import { memoLocalised } from '../../shell/localised-memo';
import { useNearView } from './use-in-view';

/** The most parts one room holds. */
export const ROOM_PARTS = 16;

export interface Room {
  /** The first part it holds, which names it. */
  first: number;
  /** The part after its last. */
  end: number;
}

/**
 * The rooms of the parts from `from` on that are not drawn: runs within one stretch of `parts`, so
 * a room keeps its first part (and its key) while parts after it are drawn. `roomOf` gives the
 * first part of the room of each part not drawn.
 */
export function windowRooms(from: number, count: number, isDrawn: (index: number) => boolean, parts = ROOM_PARTS): { rooms: Room[]; roomOf: readonly number[] } {
  const rooms: Room[] = [];
  const roomOf: number[] = [];
  for (let index = from; index < count; index += 1) {
    if (isDrawn(index)) continue;
    const room = rooms.at(-1);
    if (room && room.end === index && Math.floor(room.first / parts) === Math.floor(index / parts)) room.end = index + 1;
    else rooms.push({ first: index, end: index + 1 });
    roomOf[index] = rooms.at(-1)!.first;
  }
  return { rooms, roomOf };
}

export type ReportNear = (first: number, isNear: boolean) => void;

/**
 * Whether each room is near the view, by its first part, once it has been seen, and the report the
 * rooms give. Every room reports itself at once when it is first laid out: the reports change one
 * map and ask for one render.
 */
export function useRoomsNear(): [ReadonlyMap<number, boolean>, ReportNear] {
  const [near] = useState(() => new Map<number, boolean>());
  const [, nearChanged] = useReducer((count: number) => count + 1, 0);
  const report = useRef<ReportNear>((first, isNear) => {
    if (near.get(first) === isNear) return;
    near.set(first, isNear);
    nearChanged();
  });
  return [near, report.current];
}

interface WindowRoomProps {
  /** The element drawn: a block within a table's box, a line's span within code. */
  as: 'div' | 'span';
  className: string;
  first: number;
  height: string;
  near: ReportNear;
  /** Whether its parts are still to come where they are wanted: their parse is out, or they are near and not drawn yet. */
  pending?: boolean;
}

/**
 * Parts not drawn yet, from `first` on: the height they will take, watched for coming near the view.
 * Memoised: a long list or table draws its rooms again at every answer, and most stay as they were.
 */
export const WindowRoom = memoLocalised(function WindowRoom({ as, className, first, height, near, pending = false }: WindowRoomProps) {
  const observe = useNearView((isNear) => near(first, isNear));
  return createElement(as, { ref: observe, className, 'aria-hidden': true, style: { height }, 'data-markdown-pending': pending ? '' : undefined });
});
