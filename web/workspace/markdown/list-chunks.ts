// A block that is one long list of one-line items is cut into runs of items. Each run parses on its
// own as the same items inside the whole list, given the number its first item has in the list and
// whether the whole list is loose (a blank line between any two items): an item of one line holds
// nothing that reaches into the next. So the items can be parsed and drawn a run at a time, as a
// long table's rows are. Only a block whose every line, blank ones aside, starts an item of the list
// (no continuation, no other block) is cut.
import { BLANK_LINE, listItemMarker } from './block-grammar';
import { STEP_CHARACTERS } from './text-steps';

/** The most items of one run: a run is a step of the drawing, and parsed as one request. */
export const LIST_CHUNK_ITEMS = 200;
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

/** The block's list in runs, or null when it is no list of one-line items or a short one. */
export function listChunks(block: string, chunkItems = LIST_CHUNK_ITEMS, longList = LONG_LIST_ITEMS): ListChunks | null {
  if (block.includes('\r')) return null;
  const lines = block.split('\n');
  let first = 0;
  while (first < lines.length && BLANK_LINE.test(lines[first]!)) first += 1;
  let last = lines.length - 1;
  while (last > first && BLANK_LINE.test(lines[last]!)) last -= 1;
  const marker = listItemMarker(lines[first] ?? '');
  if (!marker || last - first + 1 <= longList) return null;
  const same = 'bullet' in marker ? (line: string) => line.startsWith(marker.bullet) : (line: string) => /^\d/.test(line) && line.includes(marker.delimiter);
  const runs: string[] = [];
  const before: number[] = [];
  let items = 0;
  let loose = false;
  let runStart = first;
  let runItems = 0;
  let runCharacters = 0;
  for (let index = first; index <= last; index += 1) {
    const line = lines[index]!;
    if (BLANK_LINE.test(line)) {
      loose = true;
      continue;
    }
    const item = same(line) ? listItemMarker(line) : null;
    if (!item || ('bullet' in marker ? !('bullet' in item) || item.bullet !== marker.bullet : 'bullet' in item || item.delimiter !== marker.delimiter)) return null;
    if (runItems >= chunkItems || runCharacters + line.length > STEP_CHARACTERS) {
      runs.push(lines.slice(runStart, index).join('\n'));
      before.push(items - runItems);
      runStart = index;
      runItems = 0;
      runCharacters = 0;
    }
    items += 1;
    runItems += 1;
    runCharacters += line.length + 1;
  }
  if (items <= longList) return null;
  runs.push(lines.slice(runStart, last + 1).join('\n'));
  before.push(items - runItems);
  return { runs, before, start: 'bullet' in marker ? null : marker.number, loose, items };
}
