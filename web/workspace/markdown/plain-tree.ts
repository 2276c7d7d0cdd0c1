// The tree of a block that is one paragraph of plain text, made without the parser: the paragraph
// holding its text, as the parser gives it. Most paragraphs of an ordinary reply are such blocks,
// and each parse costs a thread a fraction of a millisecond: a reply of a thousand short plain
// paragraphs would keep the threads busy for nothing.
import type { Root } from 'hast';

import type { ParseRequest } from './parse-request';
import { plainParagraph, STEP_CHARACTERS } from './text-steps';

/** The tree the parser would give the request, when it is a short block of plain text; else undefined. */
export function plainTree(request: ParseRequest): Root | undefined {
  // The parser reads a NUL as U+FFFD: such a text is left to it.
  if (request.kind !== 'block' || request.context || request.source.length > STEP_CHARACTERS || request.source.includes('\0')) return undefined;
  const text = plainParagraph(request.source);
  if (text === null) return undefined;
  return { type: 'root', children: [{ type: 'element', tagName: 'p', properties: {}, children: [{ type: 'text', value: text }] }] };
}
