// A block that is one long list of one-line items is cut into runs of items. Each run parses on its
// own as the same items inside the whole list, given the number its first item has in the list and
// whether the whole list is loose (a blank line between any two items): an item of one line holds
// nothing that reaches into the next. So the items can be parsed and drawn a run at a time, as a
// long table's rows are. Only a block whose every line, blank ones aside, starts an item of the list
// (no continuation, no other block) is cut.
import { listItemMarker } from './block-grammar';
import { STEP_CHARACTERS } from './text-steps';

/** The most items of one run: a run is a step of the drawing, and parsed as one request. */
export const LIST_CHUNK_ITEMS = 100;
/**
 * A list of more items than this is drawn in runs. A shorter one is drawn whole, a piece a step,
 * and at once when its tree is kept: it costs the page no more than a few runs would.
 */
export const LONG_LIST_ITEMS = 5_000;

export interface ListChunks {
  /** The runs' texts, each a run of item lines. */
  runs: string[];
  /** How many items come before each run. */
  before: number[];
  /** The first item's number in an ordered list; null in a bullet list. */
  start: number | null;
  loose: boolean;
  items: number;
}

/** Whether the line from `at` to `end` starts an item with the list's marker. Most lines are let go after their first marks. */
function startsItem(block: string, at: number, end: number, marker: NonNullable<ReturnType<typeof listItemMarker>>): boolean {
  let index = at;
  if ('bullet' in marker) {
    if (block[index] !== marker.bullet) return false;
    index += 1;
  } else {
    while (index < end && index - at < 9 && block.charCodeAt(index) >= 0x30 && block.charCodeAt(index) <= 0x39) index += 1;
    if (index === at || block[index] !== marker.delimiter) return false;
    index += 1;
  }
  if (index < end && block[index] !== ' ' && block[index] !== '\t') return false;
  // A line of bullets and spaces only may be a thematic break instead.
  if ('bullet' in marker) {
    for (let next = index; next < end; next += 1) if (!' \t-*_'.includes(block[next]!)) return true;
    return listItemMarker(block.slice(at, end)) !== null;
  }
  return true;
}

const isBlank = (block: string, at: number, end: number) => {
  for (let index = at; index < end; index += 1) if (block[index] !== ' ' && block[index] !== '\t') return false;
  return true;
};

/** The block's list in runs, or null when it is no list of one-line items or a short one. Reads each line once, in place. */
export function listChunks(block: string, chunkItems = LIST_CHUNK_ITEMS, longList = LONG_LIST_ITEMS): ListChunks | null {
  if (block.includes('\r')) return null;
  const lineEnd = (at: number) => {
    const found = block.indexOf('\n', at);
    return found < 0 ? block.length : found;
  };
  let first = 0;
  while (first < block.length && isBlank(block, first, lineEnd(first))) first = lineEnd(first) + 1;
  const marker = listItemMarker(block.slice(first, lineEnd(first)));
  if (!marker) return null;
  const runs: string[] = [];
  const before: number[] = [];
  let items = 0;
  let loose = false;
  let blank = false;
  let runStart = first;
  let runItems = 0;
  let runCharacters = 0;
  let lastEnd = first;
  for (let at = first; at < block.length; ) {
    const end = lineEnd(at);
    if (isBlank(block, at, end)) blank = true;
    else {
      if (!startsItem(block, at, end, marker)) return null;
      loose ||= blank;
      blank = false;
      if (runItems >= chunkItems || runCharacters + end - at > STEP_CHARACTERS) {
        runs.push(block.slice(runStart, lastEnd));
        before.push(items - runItems);
        runStart = at;
        runItems = 0;
        runCharacters = 0;
      }
      items += 1;
      runItems += 1;
      runCharacters += end - at + 1;
      lastEnd = end;
    }
    at = end + 1;
  }
  if (items <= longList) return null;
  runs.push(block.slice(runStart, lastEnd));
  before.push(items - runItems);
  return { runs, before, start: 'bullet' in marker ? null : marker.number, loose, items };
}
