// The work behind a parse request (parse-request.ts), done where it is called: on the markdown
// thread, in tests, or on the page for a small block where no thread can start.
import type { Element } from 'hast';

import { callFacts, definitionFacts, footnotesSection, listItemsTree } from './document-parse';
import { markdownTree } from './markdown-tree';
import type { ParseRequest, ParsedTree } from './parse-request';
import { parseTableRows } from './table-rows';

export function parseRequest(request: ParseRequest): ParsedTree {
  try {
    switch (request.kind) {
      case 'block':
        return markdownTree(request.source, request.context);
      case 'rows':
        return { type: 'root', children: parseTableRows(request.head, request.rows, request.context) satisfies Element[] };
      case 'items':
        return listItemsTree(request.items, request.start, request.loose, request.context);
      case 'definitions':
        return definitionFacts(request.source);
      case 'calls':
        return callFacts(request.source, request.context);
      case 'footnotes':
        return footnotesSection(request.sources, request.calls, request.context);
    }
  } catch {
    // A parse that overflows the stack or fails otherwise leaves the text to be drawn as it is.
    return null;
  }
}
