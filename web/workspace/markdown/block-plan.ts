// How a block of a reply is drawn, and so what it asks the markdown thread: a long table by its head
// and its chunks of rows, a long list by its runs of items, a long paragraph of plain text without
// the parser, any other block by its whole text, each read with what the block takes from the rest
// of the text (markdown-document.ts). Read by the block itself and by what asks for its trees before
// it is drawn.
import { listChunks, type ListChunks } from './list-chunks';
import type { DrawnBlock } from './markdown-document';
import type { ParseContext, ParseRequest } from './parse-request';
import { tableChunks, type TableChunks } from './table-chunks';
import { plainParagraph, STEP_CHARACTERS } from './text-steps';

export interface BlockPlan {
  table: TableChunks | null;
  list: ListChunks | null;
  /** The text of a long paragraph of plain text, drawn as it is. */
  plain: string | null;
}

const plans = new WeakMap<DrawnBlock, BlockPlan>();

/**
 * The plan of a block's text. A block that calls footnotes is drawn whole: its calls are numbered
 * from those before the block, which a later chunk of it would not know.
 */
export function blockPlan(block: DrawnBlock | string, context?: ParseContext): BlockPlan {
  if (typeof block !== 'string') {
    let plan = plans.get(block);
    if (!plan) {
      plan = blockPlan(block.source, block.context);
      plans.set(block, plan);
    }
    return plan;
  }
  const whole = Boolean(context?.footnotes);
  const table = whole ? null : tableChunks(block);
  const list = whole || table ? null : listChunks(block);
  return { table, list, plain: !table && !list && block.length > STEP_CHARACTERS ? plainParagraph(block) : null };
}

/** A request read with the context, when there is one. */
export const inContext = <Request extends ParseRequest>(request: Request, context: ParseContext | undefined): Request => (context ? { ...request, context } : request);

/** The request of one run of a long list's items. */
export const itemsRequest = (list: ListChunks, index: number, context?: ParseContext): ParseRequest =>
  inContext({ kind: 'items', items: list.runs[index]!, start: list.start === null ? null : list.start + list.before[index]!, loose: list.loose }, context);

/** What the block asks the thread, in the order it draws them; nothing while its context waits, or when it holds only definitions. */
export function blockRequests(block: DrawnBlock, plan = blockPlan(block)): ParseRequest[] {
  const requests: ParseRequest[] = [];
  if (block.waiting || block.empty) return requests;
  const { context } = block;
  for (let text = block.source, next = plan; ; next = blockPlan(text, context)) {
    if (next.plain !== null) return requests;
    if (next.list) {
      for (let index = 0; index < next.list.runs.length; index += 1) requests.push(itemsRequest(next.list, index, context));
      return requests;
    }
    if (!next.table) {
      requests.push(inContext({ kind: 'block', source: text }, context));
      return requests;
    }
    const { head, rows, after } = next.table;
    requests.push(inContext({ kind: 'block', source: head }, context));
    for (const chunk of rows) requests.push(inContext({ kind: 'rows', head, rows: chunk }, context));
    if (after === '') return requests;
    text = after;
  }
}
