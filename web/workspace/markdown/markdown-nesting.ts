// How deep a markdown text nests, read from the text alone and without recursion. The parser and
// every walk of its tree follow nesting one call deeper per level, and the parser's work grows with
// the square of the open containers, brackets or emphasis, so a few kilobytes of markers can hold
// the page for seconds and overflow the stack; past a small depth the text is drawn as plain text.
//
// The count is an upper bound that holds however the parser reads the text: it skips nothing it
// takes for code (a fence or HTML block it misread would otherwise hide what follows), so a wrong
// guess about the text can only make it stricter.
import { BLANK_LINE, LINE_ENDING, THEMATIC_BREAK, containerPrefix, type ContainerPrefix } from './block-grammar';

/** The most containers (quotes, list items, footnotes) one inside another that are parsed. */
export const MARKDOWN_NESTING_LIMIT = 32;
/**
 * The most emphasis spans, or brackets, that may be open at one point of a paragraph. Counted
 * generously (see below), so higher than real replies nest, and far below what the parser chokes on.
 */
export const INLINE_NESTING_LIMIT = 256;

/**
 * The most containers open after a line, given the most that were open before it. A line opens a
 * container only with a marker of its own, and keeps one open only by a marker (a quote) or by at
 * least two columns of indentation (a list item) before its last marker; a line that opens nothing
 * cannot deepen anything, however far it is indented.
 */
function containersAfter({ markers, indent }: ContainerPrefix, before: number): number {
  return markers === 0 ? before : Math.max(before, markers + Math.min(before, Math.floor(indent / 2)));
}

const WHITESPACE = /\s/u;
const PUNCTUATION = /[\p{P}\p{S}]/u;

type Flank = { opens: boolean; closes: boolean };

/** Whether a run of emphasis marks can open or close, by the characters either side of it. */
function flank(mark: string, before: string | undefined, after: string | undefined): Flank {
  const spaceBefore = before === undefined || WHITESPACE.test(before);
  const spaceAfter = after === undefined || WHITESPACE.test(after);
  const punctuationBefore = before !== undefined && PUNCTUATION.test(before);
  const punctuationAfter = after !== undefined && PUNCTUATION.test(after);
  const left = !spaceAfter && (!punctuationAfter || spaceBefore || punctuationBefore);
  const right = !spaceBefore && (!punctuationBefore || spaceAfter || punctuationAfter);
  if (mark !== '_') return { opens: left, closes: right };
  return { opens: left && (!right || punctuationBefore), closes: right && (!left || punctuationAfter) };
}

const MARKS = ['*', '_', '~'] as const;
type Mark = (typeof MARKS)[number];
const isMark = (character: string): character is Mark => character === '*' || character === '_' || character === '~';

/** A run of one emphasis mark in a paragraph's line, and what it can do. */
interface Run extends Flank {
  mark: Mark;
  length: number;
}

/** The runs of emphasis marks in a line's content, escapes skipped. */
function* emphasisRuns(line: string, from: number): Generator<Run> {
  for (let index = from; index < line.length; index += 1) {
    const character = line[index]!;
    if (character === '\\') index += 1;
    else if (isMark(character)) {
      let end = index;
      while (line[end] === character) end += 1;
      yield { mark: character, length: end - index, ...flank(character, index > from ? line[index - 1] : undefined, line[end]) };
      index = end - 1;
    }
  }
}

/**
 * The deepest emphasis a paragraph can nest: a point lies inside at most as many emphasis spans as
 * there are marks able to open before it and marks able to close after it, of each kind. Pairing by
 * the parser's finer rules (nearest opener, multiples of three, link text) is left out on purpose:
 * those rules can leave openers standing that a simpler pairing would have closed.
 */
function emphasisDepth(lines: readonly { line: string; from: number }[]): number {
  const closing = { '*': 0, '_': 0, '~': 0 };
  for (const { line, from } of lines) for (const run of emphasisRuns(line, from)) if (run.closes) closing[run.mark] += run.length;
  const opened = { '*': 0, '_': 0, '~': 0 };
  let deepest = 0;
  for (const { line, from } of lines) {
    for (const run of emphasisRuns(line, from)) {
      if (run.closes) closing[run.mark] -= run.length;
      if (run.opens) opened[run.mark] += run.length;
      const depth = MARKS.reduce((sum, mark) => sum + Math.min(opened[mark], closing[mark]), 0);
      if (depth > deepest) deepest = depth;
    }
  }
  return deepest;
}

/**
 * The most brackets a paragraph holds open at once. A "]" after a backtick or a "<" closes only
 * brackets opened after it: it may stand in a code span, an autolink or HTML, where it closes none.
 */
function bracketDepth(lines: readonly { line: string; from: number }[]): number {
  let open = 0;
  let floor = 0;
  let deepest = 0;
  for (const { line, from } of lines) {
    for (let index = from; index < line.length; index += 1) {
      const character = line[index];
      if (character === '\\') index += 1;
      else if (character === '`' || character === '<') floor = open;
      else if (character === '[') deepest = Math.max(deepest, (open += 1));
      else if (character === ']' && open > floor) open -= 1;
    }
  }
  return deepest;
}

/** Whether the text nests deeper than the limits anywhere, code included. */
export function nestsTooDeep(text: string, limit = MARKDOWN_NESTING_LIMIT, inlineLimit = INLINE_NESTING_LIMIT): boolean {
  let containers = 0;
  let paragraph: { line: string; from: number }[] = [];
  const inlineTooDeep = () => paragraph.length > 0 && (bracketDepth(paragraph) > inlineLimit || emphasisDepth(paragraph) > inlineLimit);
  for (const line of text.split(LINE_ENDING)) {
    if (BLANK_LINE.test(line)) {
      if (inlineTooDeep()) return true;
      paragraph = [];
      continue;
    }
    const prefix = containerPrefix(line);
    containers = containersAfter(prefix, containers);
    if (containers > limit) return true;
    if (!THEMATIC_BREAK.test(line)) paragraph.push({ line, from: prefix.rest });
  }
  return inlineTooDeep();
}
