// The few block rules of markdown that the page reads from a text before the parser does: where a
// reply may be cut into blocks, where a long table or a long list ends, which HTML blocks run on
// across blank lines. Each rule is written once here, as the parser reads it, so that those readers
// cannot drift apart.

/** A line of spaces and tabs only; it ends a paragraph wherever it stands. */
export const BLANK_LINE = /^[ \t]*$/;

// A list item's marker: a bullet, or up to nine digits and a dot or parenthesis, then a space, a
// tab or the line's end.
const LIST_MARKER_SOURCE = String.raw`([*+-]|\d{1,9}[.)])(?=[ \t]|$)`;
/** A list item's marker where a line (or what its containers leave of it) begins. */
const LIST_MARKER = new RegExp(`^${LIST_MARKER_SOURCE}`);

/**
 * Where a line's own content begins: after the quote marks and list markers it may stand inside, and
 * any indent. Nothing it takes can start what is looked for after it, so it never gives any back.
 */
export const CONTAINERS = /(?:[ \t]*(?:>|(?:[*+-]|\d{1,9}[.)])(?=[ \t])))*[ \t]*/y;

/** A line that starts with a list item's marker. */
export const startsListItem = (line: string) => LIST_MARKER.test(line);

/**
 * As `startsListItem` for the line of `text` from `at` to `end`, cut out of the text only when its
 * first character may begin a marker (a bullet or a digit): most lines of a long text are not.
 */
export function startsListItemAt(text: string, at: number, end: number): boolean {
  const first = text.charCodeAt(at);
  if (first !== 0x2a && first !== 0x2b && first !== 0x2d && !(first >= 0x30 && first <= 0x39)) return false;
  return startsListItem(text.slice(at, end));
}

/**
 * A line that starts a block of its own outside a paragraph: indented code, a block quote, a
 * heading, a fence, a list item or HTML.
 */
export const startsBlock = (line: string) => /^( {4}|\t| {0,3}(>|#{1,6}([ \t]|$)|`{3}|~{3}|<))/.test(line) || LIST_MARKER.test(line.replace(/^ {0,3}/, ''));

export interface Fence {
  marker: '`' | '~';
  length: number;
}

/**
 * Whether the line that starts at `at` may open or close a fence: its first mark after up to three
 * spaces is a fence's. Most lines hold none, and every line of a long reply is looked at: the others
 * are let go without the patterns below, and without being cut out of their text.
 */
export function mayHoldFence(text: string, at = 0): boolean {
  let index = at;
  while (index < at + 3 && text.charCodeAt(index) === 0x20) index += 1;
  const mark = text.charCodeAt(index);
  return mark === 0x60 || mark === 0x7e;
}

/** The fence a line opens, or null. */
export function openingFence(line: string): Fence | null {
  if (!mayHoldFence(line)) return null;
  const match = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
  if (!match) return null;
  const marks = match[1]!;
  // A backtick fence's info string may not hold a backtick: such a line is a paragraph's text.
  if (marks.startsWith('`') && match[2]!.includes('`')) return null;
  return { marker: marks.charAt(0) as Fence['marker'], length: marks.length };
}

/** Whether a line closes the fence: the same marks, at least as many, and nothing after them. */
export function closesFence(line: string, fence: Fence): boolean {
  if (!mayHoldFence(line)) return false;
  const marks = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line)?.[1] ?? '';
  return marks.charAt(0) === fence.marker && marks.length >= fence.length;
}

/**
 * Where the line of `text` from `at` to `end` has its first character that is not a space or a
 * tab, and that character's column, the line's first being `column`: a tab reaches the next
 * multiple of four. Written into `into`, which is given back: it is asked for on many lines.
 */
export function indentOf(text: string, at: number, end: number, column = 0, into = { at: 0, column: 0 }): { at: number; column: number } {
  let index = at;
  let reached = column;
  for (; index < end; index += 1) {
    const mark = text.charCodeAt(index);
    if (mark === 0x20) reached += 1;
    else if (mark === 0x09) reached += 4 - (reached % 4);
    else break;
  }
  into.at = index;
  into.column = reached;
  return into;
}

/**
 * A list item that starts at `at` (column `column`) of the line that ends at `end`, or null. Its
 * content is at `content` (column `contentColumn`) unless the item is `empty` or starts with
 * indented code (`code`). The item's own lines are those indented at least as far as the column its
 * content is read at: `least` when the marker is followed by spaces only, anywhere from `least` to
 * `most` when a tab follows it. `interrupts` is whether it may start where a paragraph goes on. A
 * thematic break's first mark is taken for an item too: such a line holds nothing but its marks.
 */
export interface ListItemStart {
  content: number;
  contentColumn: number;
  least: number;
  most: number;
  empty: boolean;
  code: boolean;
  interrupts: boolean;
}

export function listItemStartAt(text: string, at: number, end: number, column: number): ListItemStart | null {
  const first = text.charCodeAt(at);
  let after = at;
  if (first === 0x2a || first === 0x2b || first === 0x2d) after += 1;
  else {
    while (after < end && after - at < 9 && text.charCodeAt(after) >= 0x30 && text.charCodeAt(after) <= 0x39) after += 1;
    const delimiter = text.charCodeAt(after);
    if (after === at || (delimiter !== 0x2e && delimiter !== 0x29)) return null;
    after += 1;
  }
  const next = text.charCodeAt(after);
  if (after < end && next !== 0x20 && next !== 0x09) return null;
  const markerEnd = column + (after - at);
  const { at: content, column: contentColumn } = indentOf(text, after, end, markerEnd);
  const empty = content === end;
  const code = !empty && contentColumn - markerEnd >= 5;
  const most = empty || code ? markerEnd + 1 : contentColumn;
  let tabbed = false;
  for (let index = after; index < content && !tabbed; index += 1) tabbed = text.charCodeAt(index) === 0x09;
  const least = tabbed ? markerEnd + 1 : most;
  const ordinal = first >= 0x30 && first <= 0x39;
  return { content, contentColumn, least, most, empty, code, interrupts: !empty && (!ordinal || (after - at === 2 && first === 0x31)) };
}

/** A thematic break: three or more of one of "-", "*" or "_", spaces and tabs between them. */
export const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

/** A list item's marker at the very start of a line: the bullet, or the number and its delimiter. */
export function listItemMarker(line: string): { bullet: string } | { number: number; delimiter: string } | null {
  const match = /^(?:([*+-])|(\d{1,9})([.)]))(?=[ \t]|$)/.exec(line);
  if (!match || THEMATIC_BREAK.test(line)) return null;
  return match[1] ? { bullet: match[1] } : { number: Number(match[2]), delimiter: match[3]! };
}

/**
 * An HTML block that runs on across blank lines until a line holds its end: raw text (pre, script,
 * style, textarea), a comment, a processing instruction, a declaration or a CDATA section. Its end
 * may follow its start on the same line: `from` is how far past the start the end is looked for.
 */
export interface HtmlBlockEnd {
  end: RegExp;
  from: number;
}

const HTML_BLOCKS: [RegExp, HtmlBlockEnd][] = [
  [/<(?:pre|script|style|textarea)(?=[ \t\r\n>]|$)/iy, { end: /<\/(?:pre|script|style|textarea)>/i, from: 1 }],
  // "<!-->" and "<!--->" end where they start: the end's dashes may be the start's.
  [/<!--/y, { end: /-->/, from: 2 }],
  [/<\?/y, { end: /\?>/, from: 1 }],
  [/<![A-Za-z]/y, { end: />/, from: 2 }],
  [/<!\[CDATA\[/y, { end: /\]\]>/, from: 9 }],
];

/** The HTML block that starts at `at` (a line's content), or null. */
export function htmlBlockAt(text: string, at: number): HtmlBlockEnd | null {
  if (text.charCodeAt(at) !== 0x3c) return null;
  for (const [start, end] of HTML_BLOCKS) {
    start.lastIndex = at;
    if (start.test(text)) return end;
  }
  return null;
}

/** Whether the HTML block's end is in the text from `from` to `to`. */
export function htmlBlockEndsIn(text: string, from: number, to: number, block: HtmlBlockEnd): boolean {
  return block.end.test(text.slice(from, to));
}
