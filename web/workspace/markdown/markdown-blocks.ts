// Cuts a markdown text into top-level blocks that parse the same apart as together, so that a
// growing reply re-parses only its last block. A cut is made only at a blank line outside a fence
// whose next line starts a block that cannot continue the previous one: not indented (a list item's
// or indented code's continuation) and no list marker (a loose list would turn tight). Texts whose
// meaning reaches across blocks (link-reference and footnote definitions, HTML blocks that may span
// blank lines) are not cut at all.
import { BLANK_LINE, closesFence, continuesAcrossBlank, openingFence, type Fence } from './block-grammar';

// Either may stand inside quotes and list items, and a definition's label (at most 999
// characters) may run over several lines.
const WHOLE_TEXT_ONLY = /^(?:[ \t]*(?:>|(?:[*+-]|\d{1,9}[.)])(?=[ \t])))*[ \t]*(\[(?:[^\]\\]|\\.){1,999}\]:|<(script|pre|style|textarea)\b|<!--|<\?|<![A-Za-z]|<!\[CDATA\[)/im;

/** The blocks in order (joined they give the text back), or the whole text as one block. */
export function splitMarkdownBlocks(text: string): string[] {
  if (WHOLE_TEXT_ONLY.test(text)) return [text];
  const lines = text.split('\n');
  const blocks: string[] = [];
  let start = 0;
  let offset = 0;
  let fence: Fence | null = null;
  let previousBlank = false;
  // Blank lines before the first block belong to it: a block of nothing would add a line break.
  let content = false;
  for (const line of lines) {
    if (fence) {
      if (closesFence(line, fence)) fence = null;
      previousBlank = false;
    } else if (BLANK_LINE.test(line)) {
      previousBlank = true;
    } else {
      if (previousBlank && content && !continuesAcrossBlank(line)) {
        blocks.push(text.slice(start, offset));
        start = offset;
      }
      fence = openingFence(line);
      previousBlank = false;
      content = true;
    }
    offset += line.length + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
}
