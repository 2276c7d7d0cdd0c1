// The few block rules of markdown that the page reads from a text before the parser does: where a
// reply may be cut into blocks and where a long table ends. Each rule is written once here, as the
// parser reads it, so that those readers cannot drift apart.

/** A line of spaces and tabs only; it ends a paragraph wherever it stands. */
export const BLANK_LINE = /^[ \t]*$/;

// A list item's marker: a bullet, or up to nine digits and a dot or parenthesis, then a space, a
// tab or the line's end.
const LIST_MARKER_SOURCE = String.raw`([*+-]|\d{1,9}[.)])(?=[ \t]|$)`;
/** A list item's marker where a line (or what its containers leave of it) begins. */
const LIST_MARKER = new RegExp(`^${LIST_MARKER_SOURCE}`);

/** A line that continues the block above it across a blank line: indented, or a list item. */
export const continuesAcrossBlank = (line: string) => /^[ \t]/.test(line) || LIST_MARKER.test(line);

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
