// Cuts a markdown text into top-level blocks that parse the same apart as together, so that a
// growing reply re-parses only its last block. A cut is made only at a blank line outside a fence
// whose next line starts a block that cannot continue the previous one: not indented (a list item's
// or indented code's continuation) and no list marker (a loose list would turn tight). Texts whose
// meaning reaches across blocks (link-reference and footnote definitions, HTML blocks that may span
// blank lines) are not cut at all.
import { BLANK_LINE, closesFence, continuesAcrossBlank, mayHoldFence, openingFence, type Fence } from './block-grammar';

// Where a line's own content begins: after the quote marks and list markers it may stand inside.
// Nothing it takes can start what is looked for after it, so it never has to give any back.
const CONTAINERS = /(?:[ \t]*(?:>|(?:[*+-]|\d{1,9}[.)])(?=[ \t])))*[ \t]*/y;
// An HTML block that may span blank lines.
const HTML_START = /<(?:script|pre|style|textarea)\b|<!--|<\?|<![A-Za-z]|<!\[CDATA\[/iy;
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/;
// Where a definition or an HTML block might start: a line's content that begins with "[" or "<".
// One pass of the engine over a long text finds these few places, where a loop over its lines would
// run script for each; each is then read by the rules below.
const MAYBE_WHOLE = new RegExp(`(?:^|${LINE_TERMINATOR.source})${CONTAINERS.source}[[<]`, 'g');
/** The most characters a link label holds. */
const LABEL_LIMIT = 999;

/**
 * Whether the text holds a definition (link reference or footnote; its label may run over several
 * lines) or an HTML block that may span blank lines, at the start of any line's content. Linear in
 * the text: a label's scan runs to the first "]" (or a backslash before a line's end), and a label
 * that starts inside an earlier one ends where that one ends, so no character is scanned twice.
 */
function needsWholeText(text: string): boolean {
  let end = -1;
  let closes = false;
  const definitionAt = (open: number) => {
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
  const startsWhole = (start: number) => {
    CONTAINERS.lastIndex = start;
    CONTAINERS.test(text);
    const content = CONTAINERS.lastIndex;
    if (text[content] === '[') return definitionAt(content);
    HTML_START.lastIndex = content;
    return HTML_START.test(text);
  };
  MAYBE_WHOLE.lastIndex = 0;
  for (let match = MAYBE_WHOLE.exec(text); match; match = MAYBE_WHOLE.exec(text)) {
    const lineStart = match.index === 0 && !LINE_TERMINATOR.test(match[0].charAt(0)) ? 0 : match.index + 1;
    if (startsWhole(lineStart)) return true;
  }
  return false;
}

/** The blocks in order (joined they give the text back), or the whole text as one block. */
export function splitMarkdownBlocks(text: string): string[] {
  if (needsWholeText(text)) return [text];
  const blocks: string[] = [];
  let start = 0;
  let fence: Fence | null = null;
  let previousBlank = false;
  // Blank lines before the first block belong to it: a block of nothing would add a line break.
  let content = false;
  // The lines are read in place: a long reply has tens of thousands, and most are let go after a
  // look at their first marks. A line is cut out of the text only where a rule must read it.
  for (let offset = 0; offset <= text.length; ) {
    const found = text.indexOf('\n', offset);
    const end = found < 0 ? text.length : found;
    const line = () => text.slice(offset, end);
    const first = text.charCodeAt(offset);
    if (fence) {
      if (mayHoldFence(text, offset) && closesFence(line(), fence)) fence = null;
      previousBlank = false;
    } else if (end === offset || ((first === 0x20 || first === 0x09) && BLANK_LINE.test(line()))) {
      previousBlank = true;
    } else {
      if (previousBlank && content && !continuesAcrossBlank(line())) {
        blocks.push(text.slice(start, offset));
        start = offset;
      }
      fence = mayHoldFence(text, offset) ? openingFence(line()) : null;
      previousBlank = false;
      content = true;
    }
    offset = end + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
}
