// The markdown tree of a block that is one fenced code block, made without the parser. A long code
// block is the dearest ordinary block to parse (the parser reads every character of every line),
// and what it gives for the plainest fence is the lines between the fences as they stand. Only
// such a fence is taken: at the start of its line, named by at most a language of letters, digits
// and "_+#.-" (nothing the parser would unescape or cut into language and meta), closed by the
// block's last line that is not blank and by no line before it. Anything else is left to the parser.
import type { Root } from 'mdast';

import { BLANK_LINE, closesFence, openingFence } from './block-grammar';

const PLAIN_LANGUAGE = /^[\w+#.-]*$/;

/** The tree the parser would give `source`, when it is one plain fenced code block; else undefined. */
export function fencedCodeTree(source: string): Root | undefined {
  // The parser reads a NUL as U+FFFD and keeps a carriage return in the code: such texts are its own.
  if (source.includes('\0') || source.includes('\r')) return undefined;
  const lines = source.split('\n');
  let first = 0;
  let last = lines.length - 1;
  while (first <= last && BLANK_LINE.test(lines[first]!)) first += 1;
  while (last > first && BLANK_LINE.test(lines[last]!)) last -= 1;
  if (last <= first) return undefined;
  const opening = lines[first]!;
  const fence = openingFence(opening);
  if (!fence || opening.charAt(0) !== fence.marker) return undefined;
  const language = opening.slice(fence.length);
  if (!PLAIN_LANGUAGE.test(language) || !closesFence(lines[last]!, fence)) return undefined;
  for (let index = first + 1; index < last; index += 1) if (closesFence(lines[index]!, fence)) return undefined;
  const value = lines.slice(first + 1, last).join('\n');
  return { type: 'root', children: [{ type: 'code', lang: language === '' ? null : language, meta: null, value }] };
}
