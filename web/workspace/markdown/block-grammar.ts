// The few block rules of markdown that the page reads from a text before the parser does: where a
// reply may be cut into blocks, where a long table ends, how deep its containers can nest. Each
// rule is written once here, as the parser reads it, so that those readers cannot drift apart.

/** A line of spaces and tabs only; it ends a paragraph wherever it stands. */
export const BLANK_LINE = /^[ \t]*$/;

/** Every line ending the parser knows: a text with only carriage returns still has lines. */
export const LINE_ENDING = /\r\n?|\n/;

// A list item's marker: a bullet, or up to nine digits and a dot or parenthesis, then a space, a
// tab or the line's end.
const LIST_MARKER_SOURCE = String.raw`([*+-]|\d{1,9}[.)])(?=[ \t]|$)`;
/** A list item's marker where a line (or what its containers leave of it) begins. */
const LIST_MARKER = new RegExp(`^${LIST_MARKER_SOURCE}`);

/** A line that continues the block above it across a blank line: indented, or a list item. */
export const continuesAcrossBlank = (line: string) => /^[ \t]/.test(line) || LIST_MARKER.test(line);

/** A line of three or more of the same "-", "*" or "_" and nothing else but spaces and tabs. */
export const THEMATIC_BREAK = /^ {0,3}([-*_])[ \t]*(\1[ \t]*){2,}$/;

/**
 * A line that starts a block of its own outside a paragraph: indented code, a block quote, a
 * heading, a fence, a list item or HTML.
 */
export const startsBlock = (line: string) => /^( {4}|\t| {0,3}(>|#{1,6}([ \t]|$)|`{3}|~{3}|<))/.test(line) || LIST_MARKER.test(line.replace(/^ {0,3}/, ''));

export interface Fence {
  marker: '`' | '~';
  length: number;
}

/** The fence a line opens, or null. */
export function openingFence(line: string): Fence | null {
  const match = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
  if (!match) return null;
  const marks = match[1]!;
  // A backtick fence's info string may not hold a backtick: such a line is a paragraph's text.
  if (marks.startsWith('`') && match[2]!.includes('`')) return null;
  return { marker: marks.charAt(0) as Fence['marker'], length: marks.length };
}

/** Whether a line closes the fence: the same marks, at least as many, and nothing after them. */
export function closesFence(line: string, fence: Fence): boolean {
  const marks = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line)?.[1] ?? '';
  return marks.charAt(0) === fence.marker && marks.length >= fence.length;
}

/** Whether a fence in the text names a language. */
export const namesFenceLanguage = (text: string) => /^ {0,3}(`{3,}|~{3,})[ \t]*[^\s`~]/m.test(text);

export interface ContainerPrefix {
  /** Block quote marks, list item markers and footnote labels that may open a container here. */
  markers: number;
  /** Columns of spaces and tabs before the last of those markers (tabs to stops of four). */
  indent: number;
  /** Where the line's content begins. */
  rest: number;
}

// Sticky: each is tried where the prefix has got to, on the whole line.
const MARKER_AT = new RegExp(String.raw`${LIST_MARKER_SOURCE}|>|\[\^[^\]\r\n]+\]:`, 'y');

/**
 * Where a thematic break that runs to the end of the line may begin: from `first` to `last`
 * (inclusive) at a non-blank character; an empty range when the line ends in none.
 */
function thematicBreakTail(line: string): { first: number; last: number } {
  const marks: number[] = [];
  let index = line.length - 1;
  while (index >= 0 && (line[index] === ' ' || line[index] === '\t')) index -= 1;
  const mark = line[index];
  if (mark !== '-' && mark !== '*' && mark !== '_') return { first: 1, last: 0 };
  for (; index >= 0; index -= 1) {
    const character = line[index];
    if (character === mark) marks.push(index);
    else if (character !== ' ' && character !== '\t') break;
  }
  return marks.length < 3 ? { first: 1, last: 0 } : { first: marks.at(-1)!, last: marks[2]! };
}

/**
 * Everything at the start of a line that could open or continue a container, read generously:
 * any whitespace may stand between markers, so no reading of the line by the parser finds more.
 * A thematic break ends the prefix (it takes precedence over a list item).
 */
export function containerPrefix(line: string): ContainerPrefix {
  const rule = thematicBreakTail(line);
  let index = 0;
  let column = 0;
  let spaces = 0;
  let markers = 0;
  let indent = 0;
  for (;;) {
    const character = line[index];
    if (character === ' ' || character === '\t') {
      const width = character === '\t' ? 4 - (column % 4) : 1;
      spaces += width;
      column += width;
      index += 1;
      continue;
    }
    if (index >= rule.first && index <= rule.last) break;
    MARKER_AT.lastIndex = index;
    const marker = MARKER_AT.exec(line)?.[0];
    if (marker === undefined) break;
    markers += 1;
    indent = spaces;
    index += marker.length;
    column += marker.length;
  }
  return { markers, indent, rest: index };
}
