// Cuts a markdown text into top-level blocks that parse the same apart as together, so that a
// growing reply re-parses only its last block. A cut is made only at a blank line whose next line
// starts a block that cannot continue the previous one: not indented (a list item's or indented
// code's continuation), and no list item where a list may be open above (a loose list would turn
// tight); and never where a fenced code block or an HTML block may be open before that line, at the
// top level or in a list item: a fence or an HTML block ends at the line that holds its end (or a
// list item's at the line that ends the item), and the text after it is cut as any other. What a
// block means that is written elsewhere (a definition, a footnote) reaches it apart
// (markdown-document.ts).
//
// Where such a block starts and ends depends on the containers its lines stand in, which are not
// followed here: a fence indented three columns may be a list item's code, which a fence line at
// the start of a line ends before opening a fence of its own, or a fence at the top level, which
// that line closes. So every reading the parser may make of a line is kept: for each, the block it
// leaves open (none, a fence, an HTML block) and the column the lines of the list item that holds it
// must reach (0 at the top level). Readings that leave the same are one; a cut is made only where
// every reading leaves nothing open. Past a few readings the rest of the text is one block.
//
// A growing text is cut again only from its last cut whose line was whole: the blocks before keep
// their strings and objects.
import {
  BLANK_LINE,
  closesFence,
  htmlBlockAt,
  htmlBlockEndsIn,
  indentOf,
  listItemStartAt,
  mayHoldFence,
  openingFence,
  startsListItemAt,
  type Fence,
  type HtmlBlockEnd,
} from './block-grammar';

export interface MarkdownBlock {
  readonly source: string;
  /** Where it starts in the text. */
  readonly start: number;
}

export interface BlockSplit {
  readonly text: string;
  /** In order; joined they give the text back. */
  readonly blocks: readonly MarkdownBlock[];
  /** How many of the blocks are those of the split it went on from, kept as they were. */
  readonly kept: number;
}

/**
 * What one reading of the text leaves open after a line: a fence, an HTML block that runs until a
 * line holds its end, or a tag's HTML block, which a blank line ends. `column` is how far the lines
 * of the list item that holds it must be indented to stay in it: 0 at the top level. Null: nothing.
 */
type Open =
  | { readonly kind: 'fence'; readonly fence: Fence; readonly column: number }
  | { readonly kind: 'html'; readonly end: HtmlBlockEnd; readonly column: number }
  | { readonly kind: 'tag'; readonly column: number }
  | null;

const NOTHING_OPEN: readonly Open[] = [null];
const MOST_READINGS = 12;

function sameOpen(a: Open, b: Open): boolean {
  if (a === b) return true;
  if (a === null || b === null || a.kind !== b.kind || a.column !== b.column) return false;
  if (a.kind === 'fence') return b.kind === 'fence' && a.fence.marker === b.fence.marker && a.fence.length === b.fence.length;
  return a.kind === 'tag' || (b.kind === 'html' && a.end === b.end);
}

function addOpen(into: Open[], open: Open): void {
  if (!into.some((other) => sameOpen(other, open))) into.push(open);
}

/**
 * "<" then a letter, or "</" then a letter: a line that may start an HTML block of a tag, which
 * runs to a blank line. Whether it does (the tag's name and whole shape, and whether a paragraph
 * goes on above it) is left open: both readings are kept.
 */
function mayOpenTag(text: string, at: number): boolean {
  const next = text.charCodeAt(at + 1) === 0x2f ? text.charCodeAt(at + 2) : text.charCodeAt(at + 1);
  return (next >= 0x41 && next <= 0x5a) || (next >= 0x61 && next <= 0x7a);
}

const CLOSING_MARKS = /^(`{3,}|~{3,})[ \t]*$/;

/** The state of a cut as it reads the lines after its start. */
interface Reading {
  readonly text: string;
  /** The columns the list items started since the last cut may hold their lines at. */
  readonly lists: Set<number>;
  /** Whether the line before was not blank: a paragraph may go on from it. */
  paragraph: boolean;
  /** The line being read. */
  offset: number;
  end: number;
  blank: boolean;
  /** What the line opens read where nothing is open: read once, when a reading asks for it. */
  opened: readonly Open[] | undefined;
  /** Where the line's indent ends, and its column, once looked for. */
  readonly indent: { at: number; column: number };
}

/** Whether a character may begin a fence, an HTML block or a list item: most lines begin otherwise. */
const mayOpen = (mark: number) => mark === 0x60 || mark === 0x7e || mark === 0x3c || mark === 0x2a || mark === 0x2b || mark === 0x2d || (mark >= 0x30 && mark <= 0x39);

/** What the line being read may open, read where nothing is open. Notes the list items it may start. */
function openedBy(reading: Reading): readonly Open[] {
  const { text, offset, end, indent, lists } = reading;
  const first = text.charCodeAt(offset);
  if (first !== 0x20 && first !== 0x09 && !mayOpen(first)) return NOTHING_OPEN;
  let { at, column } = indentOf(text, offset, end, 0, indent);
  if (!mayOpen(text.charCodeAt(at))) return NOTHING_OPEN;
  // Four columns in, the line is indented code or a paragraph's text, unless a list item holds it.
  const indented = column;
  let held = indented < 4;
  for (let list = Math.max(1, indented - 3); list <= indented && !held; list += 1) held = lists.has(list);
  if (!held) return NOTHING_OPEN;
  let nothing = indented >= 4;
  // The list items the line starts, one in another: its content is read in the innermost, whose
  // lines are those indented from `least` to `most` columns.
  let least = -1;
  let most = -1;
  let paragraph = reading.paragraph;
  for (let item = listItemStartAt(text, at, end, column); item; item = listItemStartAt(text, at, end, column)) {
    for (let list = item.least; list <= item.most; list += 1) lists.add(list);
    // An item that may not start here leaves the line a paragraph's text.
    nothing ||= paragraph && !item.interrupts;
    if (item.empty || item.code) return NOTHING_OPEN;
    ({ least, most, content: at, contentColumn: column } = item);
    paragraph = false;
  }
  const mark = text.charCodeAt(at);
  let open: (column: number) => Open;
  if (mark === 0x60 || mark === 0x7e) {
    const fence = openingFence(text.slice(at, end));
    if (!fence) return NOTHING_OPEN;
    open = (container) => ({ kind: 'fence', fence, column: container });
  } else if (mark === 0x3c) {
    const html = htmlBlockAt(text, at);
    if (html) {
      if (htmlBlockEndsIn(text, at + html.from, end, html)) return NOTHING_OPEN;
      open = (container) => ({ kind: 'html', end: html, column: container });
    } else if (mayOpenTag(text, at)) {
      // A tag's line goes on a paragraph above it, or is no HTML block's at all.
      nothing = true;
      open = (container) => ({ kind: 'tag', column: container });
    } else return NOTHING_OPEN;
  } else return NOTHING_OPEN;
  const opened: Open[] = nothing ? [null] : [];
  if (least >= 0) for (let list = least; list <= most; list += 1) opened.push(open(list));
  else {
    // Outside an item of its own the line stands at the top level or in an item above it.
    if (indented < 4) opened.push(open(0));
    for (let list = Math.max(1, indented - 3); list <= indented; list += 1) if (lists.has(list)) opened.push(open(list));
  }
  return opened;
}

const openedHere = (reading: Reading) => (reading.opened ??= reading.blank ? NOTHING_OPEN : openedBy(reading));

/** What a reading leaves open after the line being read: undefined when it is as before. */
function advance(reading: Reading, open: Open): readonly Open[] | undefined {
  if (open === null) return openedHere(reading);
  const { text, offset, end, indent } = reading;
  if (reading.blank) return open.kind === 'tag' ? NOTHING_OPEN : undefined;
  // A line indented less than a list item's lines ends the item and what it holds; it is read anew.
  if (open.column > 0 && indentOf(text, offset, end, 0, indent).column < open.column) return openedHere(reading);
  if (open.kind === 'tag') return undefined;
  if (open.kind === 'html') return htmlBlockEndsIn(text, offset, end, open.end) ? NOTHING_OPEN : undefined;
  if (open.column === 0) return mayHoldFence(text, offset) && closesFence(text.slice(offset, end), open.fence) ? NOTHING_OPEN : undefined;
  // In a list item, the fence's end is indented up to three columns past the item's.
  if (indent.column - open.column > 3 || text.charCodeAt(indent.at) !== open.fence.marker.charCodeAt(0)) return undefined;
  const marks = CLOSING_MARKS.exec(text.slice(indent.at, end))?.[1] ?? '';
  return marks.charAt(0) === open.fence.marker && marks.length >= open.fence.length ? NOTHING_OPEN : undefined;
}

/**
 * Where the line that starts at `at` ends, and where the next one starts: a line ends at "\n", "\r"
 * or "\r\n". Read in order of the lines; each terminator is looked for once.
 */
function lineReader(text: string) {
  let lf = -1;
  // Most texts hold no "\r": then it is looked for once.
  let cr = -1;
  let next = 0;
  return {
    end(at: number): number {
      if (lf < at) {
        lf = text.indexOf('\n', at);
        if (lf < 0) lf = text.length;
      }
      next = lf + 1;
      if (cr !== Infinity && cr < at) {
        cr = text.indexOf('\r', at);
        if (cr < 0) cr = Infinity;
      }
      if (cr >= lf) return lf;
      next = text.charCodeAt(cr + 1) === 0x0a ? cr + 2 : cr + 1;
      return cr;
    },
    /** Where the line after the one last ended starts. */
    next: () => next,
  };
}

/** The blocks of `text` from `from`, a line that starts a block; `content` when blocks came before. */
function cut(text: string, from: number, content: boolean): MarkdownBlock[] {
  const blocks: MarkdownBlock[] = [];
  const readLine = lineReader(text);
  const reading: Reading = { text, lists: new Set(), paragraph: false, offset: from, end: from, blank: false, opened: undefined, indent: { at: 0, column: 0 } };
  let start = from;
  let readings = NOTHING_OPEN;
  let previousBlank = false;
  // Whether a list may be open in the block so far: a line of it starts an item, is indented or
  // stands in a quote. A list item after a blank line starts a block of its own only where none is.
  let listAbove = false;
  // The lines are read in place: a long reply has tens of thousands, and most are let go after a
  // look at their first marks. A line is cut out of the text only where a rule must read it.
  for (let offset = from; offset <= text.length; offset = readLine.next()) {
    const end = readLine.end(offset);
    const first = text.charCodeAt(offset);
    const indented = first === 0x20 || first === 0x09;
    const blank = end === offset || (indented && BLANK_LINE.test(text.slice(offset, end)));
    // An indented line continues what is above it across a blank line (a list item's text,
    // indented code), and so does a list item a list above it may own: it would make it loose.
    const listItem = !blank && !indented && startsListItemAt(text, offset, end);
    if (!blank && readings === NOTHING_OPEN && previousBlank && content && !indented && !(listAbove && listItem)) {
      blocks.push({ source: text.slice(start, offset), start });
      start = offset;
      listAbove = false;
      reading.lists.clear();
    }
    reading.offset = offset;
    reading.end = end;
    reading.blank = blank;
    reading.opened = undefined;
    if (readings.length === 1) readings = advance(reading, readings[0]!) ?? readings;
    else {
      // Made only when a reading changes: in a fence or an HTML block most lines change none.
      let next: Open[] | undefined;
      for (let index = 0; index < readings.length; index += 1) {
        const open = readings[index]!;
        const after = advance(reading, open);
        if (after === undefined && next === undefined) continue;
        next ??= readings.slice(0, index);
        if (after === undefined) addOpen(next, open);
        else for (const each of after) addOpen(next, each);
      }
      if (next !== undefined) readings = next.length === 1 && next[0] === null ? NOTHING_OPEN : next;
    }
    if (readings.length > MOST_READINGS) break;
    if (!blank) {
      // A line read in a fence or an HTML block starts no list.
      if (reading.opened !== undefined) listAbove ||= indented || listItem || first === 0x3e;
      content = true;
    }
    previousBlank = blank;
    reading.paragraph = !blank;
  }
  blocks.push({ source: text.slice(start), start });
  return blocks;
}

/**
 * A copy of a text that holds none of the text it was cut from. A block kept across the versions of
 * a streamed reply would otherwise keep alive the whole version it was cut from, one for each block.
 */
const detached = (text: string) => (` ${text}`).slice(1);

/** The index of the last block whose first line is whole: cutting again from it decides as before. */
function lastWholeStart(split: BlockSplit): number {
  const { text, blocks } = split;
  const last = blocks.length - 1;
  const start = blocks[last]!.start;
  return lineReader(text).end(start) < text.length ? last : Math.max(0, last - 1);
}

/**
 * The text cut again from an earlier version's split: only from that split's last cut whose line
 * was whole, when the text up to that line is unchanged. The blocks before it are kept, and so is a
 * later one that has not changed. Null when the text does not go on from that version.
 */
function resumedSplit(text: string, previous: BlockSplit): BlockSplit | null {
  if (previous.blocks.length <= 1) return null;
  const from = lastWholeStart(previous);
  const resumed = previous.blocks[from]!;
  const reader = lineReader(previous.text);
  reader.end(resumed.start);
  const checked = Math.min(reader.next(), previous.text.length);
  // The strings are compared as a whole: far cheaper than reading them by the character.
  if (from === 0 || text.length < checked || text.slice(0, checked) !== previous.text.slice(0, checked)) return null;
  const blocks = previous.blocks.slice(0, from);
  const tail = cut(text, resumed.start, true);
  tail.forEach((block, index) => {
    const at = from + index;
    const before = previous.blocks[at];
    const last = index === tail.length - 1;
    if (last) blocks.push(block);
    else if (before && at < previous.blocks.length - 1 && before.start === block.start && before.source === block.source) blocks.push(before);
    else blocks.push({ source: detached(block.source), start: block.start });
  });
  return { text, blocks, kept: from };
}

/**
 * The text's blocks, cut again from the first of the earlier versions' splits (`previous`) that it
 * goes on from, else cut whole.
 */
export function splitBlocks(text: string, previous: BlockSplit | readonly BlockSplit[] | null = null): BlockSplit {
  const earlier: readonly BlockSplit[] = previous === null ? [] : 'blocks' in previous ? [previous] : previous;
  for (const split of earlier) {
    const resumed = resumedSplit(text, split);
    if (resumed !== null) return resumed;
  }
  return { text, blocks: cut(text, 0, false), kept: 0 };
}

/** The blocks' texts in order, the whole text cut. */
export const splitMarkdownBlocks = (text: string): string[] => splitBlocks(text).blocks.map((block) => block.source);
