// What a block may take from definitions written elsewhere in its text, and which definitions it may
// hold itself, told apart by the first word of their labels. A reference, a footnote call and a
// definition all write their label between brackets, so a block that uses a definition holds "["
// and the first word of its label after it (a quote's marks may stand between them when the label
// runs over lines). Which of those truly are references or definitions only the parser says
// (markdown-document.ts asks it): these words only pick the few definitions a block may need, and a
// definition given to a block that does not use it draws nothing.
import { CONTAINERS } from './block-grammar';

/** The most characters a link label holds. */
const LABEL_LIMIT = 999;

export interface ReferenceWords {
  /** The first word after each "[" (with and without a quote's marks before it), as labels are compared. */
  used: ReadonlySet<string>;
  /** The first word of each label that starts a line's content and is followed by ":": where a definition may stand. */
  defined: readonly string[];
}

const NONE: ReferenceWords = { used: new Set(), defined: [] };
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/;
// Where a definition might start: a line's content that begins with "[".
const MAYBE_DEFINITION = new RegExp(`(?:^|${LINE_TERMINATOR.source})${CONTAINERS.source}\\[`, 'g');

/** A label's words are compared as the parser compares labels: case folded this way. */
export const labelCase = (word: string) => word.toLowerCase().toUpperCase();

const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;

/** The word that starts at `at`: up to a space, a line's end or an unescaped bracket; '' when longer than a label. */
function wordAt(text: string, at: number): [word: string, end: number] {
  let index = at;
  for (; index < text.length && index - at <= LABEL_LIMIT; index += 1) {
    const code = text.charCodeAt(index);
    if (isSpace(code) || code === 0x5b || code === 0x5d) break;
    if (code === 0x5c) index += 1;
  }
  return [index - at > LABEL_LIMIT ? '' : labelCase(text.slice(at, Math.min(index, text.length))), index];
}

/** The first words of the label that opens at `open` (the "["): as written, and past a quote's marks. */
function labelWords(text: string, open: number): string[] {
  let at = open + 1;
  while (at < text.length && isSpace(text.charCodeAt(at))) at += 1;
  const [word, end] = wordAt(text, at);
  let past = at;
  while (past < end && text.charCodeAt(past) === 0x3e) past += 1;
  while (past < text.length && (isSpace(text.charCodeAt(past)) || text.charCodeAt(past) === 0x3e)) past += 1;
  const words = word === '' ? [] : [word];
  if (past !== at) {
    const [after] = wordAt(text, past);
    if (after !== '') words.push(after);
  }
  return words;
}

/**
 * Whether the label that opens at `open` closes and is followed by ":". Linear over many labels: a
 * label's scan runs to the first "]" (or a backslash before a line's end), and a label that starts
 * inside an earlier one ends where that one ends, so no character is scanned twice.
 */
function definitionScanner(text: string) {
  let end = -1;
  let closes = false;
  return (open: number) => {
    if (open >= end) {
      let index = open + 1;
      for (; index < text.length; index += 1) {
        const character = text[index]!;
        if (character === ']') break;
        if (character === '\\') {
          if (index + 1 >= text.length || LINE_TERMINATOR.test(text[index + 1]!)) break;
          index += 1;
        }
      }
      end = index;
      closes = text[index] === ']';
    }
    const length = end - open - 1;
    return closes && text[end + 1] === ':' && length >= 1 && length <= LABEL_LIMIT;
  };
}

/** The words of a block's labels. Linear in the block. */
export function referenceWords(source: string): ReferenceWords {
  let open = source.indexOf('[');
  if (open < 0) return NONE;
  const used = new Set<string>();
  for (; open >= 0; open = source.indexOf('[', open + 1)) for (const word of labelWords(source, open)) used.add(word);
  const defined: string[] = [];
  const definitionAt = definitionScanner(source);
  MAYBE_DEFINITION.lastIndex = 0;
  for (let match = MAYBE_DEFINITION.exec(source); match; match = MAYBE_DEFINITION.exec(source)) {
    const bracket = match.index + match[0].length - 1;
    if (definitionAt(bracket)) defined.push(...labelWords(source, bracket));
  }
  return { used, defined };
}
