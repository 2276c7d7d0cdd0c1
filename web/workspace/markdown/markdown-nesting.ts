// How deep a markdown text nests, read from the text alone and without recursion. The parser and
// every walk of its tree follow nesting one call deeper per level, so a few kilobytes of list
// markers, quote marks or emphasis delimiters would overflow the stack; past a small depth the
// text is drawn as plain text instead of being parsed.

/** The deepest nesting that is parsed; real replies stay far below it. */
export const MARKDOWN_NESTING_LIMIT = 32;

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const THEMATIC_BREAK = /^ {0,3}([-*_])[ \t]*(\1[ \t]*){2,}$/;
const EMPHASIS = new Set(['*', '_', '~']);
const isSpace = (character: string | undefined) => character === undefined || /\s/.test(character);

/** Leading containers of a line: indentation (two columns a level), quote marks and list markers. */
function containerDepth(line: string): { depth: number; rest: number } {
  let index = 0;
  let columns = 0;
  while (line[index] === ' ' || line[index] === '\t') {
    columns += line[index] === '\t' ? 4 : 1;
    index += 1;
  }
  let depth = Math.floor(columns / 2);
  for (;;) {
    while (line[index] === ' ' || line[index] === '\t') index += 1;
    const character = line[index];
    if (character === '>') {
      depth += 1;
      index += 1;
      continue;
    }
    if ((character === '-' || character === '*' || character === '+') && isSpace(line[index + 1]) && index + 1 < line.length) {
      depth += 1;
      index += 1;
      continue;
    }
    const ordered = /^\d{1,9}[.)](?=[ \t])/.exec(line.slice(index, index + 11));
    if (ordered) {
      depth += 1;
      index += ordered[0].length;
      continue;
    }
    return { depth, rest: index };
  }
}

/**
 * Inline nesting carried through a paragraph: a run of emphasis delimiters that can only open
 * deepens it by its length and one that can only close ends as many; brackets open and close.
 */
function inlineDepth(line: string, from: number, level: number, deepest: { value: number }): number {
  let index = from;
  while (index < line.length) {
    const character = line[index]!;
    if (character === '[') level += 1;
    else if (character === ']') level = Math.max(0, level - 1);
    else if (character === '\\') index += 1;
    else if (EMPHASIS.has(character)) {
      let end = index;
      while (line[end] === character) end += 1;
      const opens = !isSpace(line[end]);
      const closes = index > from && !isSpace(line[index - 1]);
      if (opens && !closes) level += end - index;
      else if (closes && !opens) level = Math.max(0, level - (end - index));
      index = end - 1;
    }
    if (level > deepest.value) deepest.value = level;
    index += 1;
  }
  return level;
}

/** Whether the text nests deeper than `limit` anywhere outside fenced code. */
export function nestsTooDeep(text: string, limit = MARKDOWN_NESTING_LIMIT): boolean {
  let fence: string | null = null;
  let inline = 0;
  const deepest = { value: 0 };
  for (const line of text.split('\n')) {
    if (fence !== null) {
      if (line.trimStart().startsWith(fence) && line.trim().replaceAll(fence.charAt(0), '') === '') fence = null;
      continue;
    }
    const opened = FENCE_OPEN.exec(line);
    if (opened) {
      fence = opened[1]!;
      continue;
    }
    if (line.trim() === '') {
      inline = 0;
      continue;
    }
    if (THEMATIC_BREAK.test(line)) continue;
    const { depth, rest } = containerDepth(line);
    if (depth > limit) return true;
    inline = inlineDepth(line, rest, inline, deepest);
    if (deepest.value > limit) return true;
  }
  return false;
}
