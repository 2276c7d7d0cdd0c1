// The work behind a parse request (parse-request.ts), done where it is called: on the markdown
// thread, in tests, or on the page for a small block where no thread can start.
import type { Element } from 'hast';

import { markdownTree } from './markdown-tree';
import type { ParseRequest, ParsedTree } from './parse-request';
import { parseTableRows } from './table-rows';

export function parseRequest(request: ParseRequest): ParsedTree {
  try {
    if (request.kind === 'block') return markdownTree(request.source);
    return { type: 'root', children: parseTableRows(request.head, request.rows) satisfies Element[] };
  } catch {
    // A parse that overflows the stack or fails otherwise leaves the text to be drawn as it is.
    return null;
  }
}
