// Cuts a markdown text into top-level blocks that parse the same apart as together, so that a
// growing reply re-parses only its last block. A cut is made only at a blank line outside a fence
// whose next line starts a block that cannot continue the previous one: not indented (a list item's
// or indented code's continuation) and no list marker (a loose list would turn tight). Texts whose
// meaning reaches across blocks (link-reference and footnote definitions, HTML blocks that may span
// blank lines) are not cut at all.

const FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const WHOLE_TEXT_ONLY = /^ {0,3}(\[[^\]\n]+\]:|<(script|pre|style|textarea)\b|<!--|<\?|<![A-Za-z]|<!\[CDATA\[)/im;
const CONTINUATION = /^([ \t]|([*+-]|\d{1,9}[.)])([ \t]|$))/;
const BLANK = /^[ \t]*$/;

interface OpenFence {
  marker: string;
  length: number;
}

function opensFence(line: string): OpenFence | null {
  const match = FENCE.exec(line);
  if (!match) return null;
  const marker = match[1] ?? '';
  // A backtick fence's info string may not hold a backtick.
  if (marker.startsWith('`') && (match[2] ?? '').includes('`')) return null;
  return { marker: marker.charAt(0), length: marker.length };
}

function closesFence(line: string, fence: OpenFence): boolean {
  const match = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  const marker = match?.[1] ?? '';
  return marker.charAt(0) === fence.marker && marker.length >= fence.length;
}

/** The blocks in order (joined they give the text back), or the whole text as one block. */
export function splitMarkdownBlocks(text: string): string[] {
  if (WHOLE_TEXT_ONLY.test(text)) return [text];
  const lines = text.split('\n');
  const blocks: string[] = [];
  let start = 0;
  let offset = 0;
  let fence: OpenFence | null = null;
  let previousBlank = false;
  for (const line of lines) {
    if (fence) {
      if (closesFence(line, fence)) fence = null;
      previousBlank = false;
    } else if (BLANK.test(line)) {
      previousBlank = true;
    } else {
      if (previousBlank && offset > start && !CONTINUATION.test(line)) {
        blocks.push(text.slice(start, offset));
        start = offset;
      }
      fence = opensFence(line);
      previousBlank = false;
    }
    offset += line.length + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
}

/** Whether a fence in the text names a language, which needs the grammars. */
export function namesFenceLanguage(text: string): boolean {
  return /^ {0,3}(`{3,}|~{3,})[ \t]*[^\s`~]/m.test(text);
}
