// How a block of a reply is drawn, and so what it asks the markdown thread: a long table by its head
// and its chunks of rows, a long paragraph of plain text without the parser, any other block by its
// whole text. Read by the block itself and by what asks for its trees before it is drawn.
import type { ParseRequest } from './parse-request';
import { tableChunks, type TableChunks } from './table-chunks';
import { plainParagraph, STEP_CHARACTERS } from './text-steps';

export interface BlockPlan {
  table: TableChunks | null;
  /** The text of a long paragraph of plain text, drawn as it is. */
  plain: string | null;
}

export function blockPlan(source: string): BlockPlan {
  const table = tableChunks(source);
  return { table, plain: !table && source.length > STEP_CHARACTERS ? plainParagraph(source) : null };
}

/** What the block asks the thread, in the order it draws them. */
export function blockRequests(source: string, plan = blockPlan(source)): ParseRequest[] {
  const requests: ParseRequest[] = [];
  for (let text = source, next = plan; ; next = blockPlan(text)) {
    if (next.plain !== null) return requests;
    if (!next.table) {
      requests.push({ kind: 'block', source: text });
      return requests;
    }
    const { head, rows, after } = next.table;
    requests.push({ kind: 'block', source: head });
    for (const chunk of rows) requests.push({ kind: 'rows', head, rows: chunk });
    if (after === '') return requests;
    text = after;
  }
}
