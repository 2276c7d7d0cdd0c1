// A long text is drawn in parts of about a number of characters each, so that parsing and laying
// out any one part never holds the page for long: a long reply's blocks come in groups that start
// within such a part, and a long paragraph of plain text in pieces of it, each drawn as a step.

/** The characters of one part of a long text: a group of blocks, or a piece of plain text. */
export const STEP_CHARACTERS = 16_000;

/** How many of the parts (their lengths in order) are drawn after one more step from `drawn`. */
export function nextDrawn(lengths: readonly number[], drawn: number, budget = STEP_CHARACTERS): number {
  let next = drawn;
  let spent = 0;
  while (next < lengths.length && (next === drawn || spent + lengths[next]! <= budget)) {
    spent += lengths[next]!;
    next += 1;
  }
  return next;
}

/** How many line breaks a text holds. */
export function lineBreaks(text: string): number {
  let breaks = 0;
  for (let index = text.indexOf('\n'); index >= 0; index = text.indexOf('\n', index + 1)) breaks += 1;
  return breaks;
}

/** A guess at the height of texts drawn, in lines: a line a line break and a line per 90 characters. */
export function estimatedLines(texts: readonly string[]): number {
  let lines = 0;
  for (const text of texts) lines += 1 + Math.max(lineBreaks(text) / 2, text.length / 90);
  return Math.ceil(lines);
}

/** The characters of a long text whose line breaks stand for all of its own (`estimatedTextLines`). */
const LINES_SAMPLE = 4 * STEP_CHARACTERS;

/**
 * As `estimatedLines` of a text's blocks, for the text before it is cut into them: a block of one
 * short line and the blank line after it, as most in a long reply, is two lines. The line breaks
 * of a long text are counted in its last part and taken as the same throughout.
 */
export function estimatedTextLines(text: string): number {
  const sample = text.length > LINES_SAMPLE ? text.slice(-LINES_SAMPLE) : text;
  const breaks = (lineBreaks(sample) * text.length) / sample.length;
  return Math.ceil(1 + Math.max(breaks, text.length / 90));
}

// A line the parser reads as nothing but text: it begins with a letter and holds none of the
// characters that start markup, no web address and no trailing space (a hard line break).
const PLAIN_LINE = /^\p{L}[^*_~`[\]<>&\\|#=@\r\n]*(?<![ \t])$/u;
const ADDRESS = /www\.|:\/\//i;

/** Whether the parser reads a line as nothing but its text. */
export const plainLine = (line: string) => PLAIN_LINE.test(line) && !ADDRESS.test(line);

/**
 * The text of a block that is one paragraph of plain text, as the parser would draw it (its lines
 * joined by line breaks), or null when any line could be markup.
 */
export function plainParagraph(block: string): string | null {
  let end = block.length;
  while (end > 0 && ' \t\n'.includes(block[end - 1]!)) end -= 1;
  const text = block.slice(0, end).replace(/^(?:[ \t]*\n)+/, '');
  if (text === '') return null;
  return text.split('\n').every(plainLine) ? text : null;
}

/** The text cut into pieces of about `budget` characters, at a line break or a space where there is one. */
export function cutPlainText(text: string, budget = STEP_CHARACTERS): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > budget) {
    const window = text.slice(start, start + budget);
    const breakAt = Math.max(window.lastIndexOf('\n'), window.lastIndexOf(' '));
    const end = breakAt > 0 ? start + breakAt + 1 : start + budget;
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces;
}
