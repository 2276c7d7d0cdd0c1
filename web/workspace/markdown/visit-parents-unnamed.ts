// The markdown thread's stand-in for `unist-util-visit-parents` (the thread's build resolves the
// library's import to this module). The library names each node's visit function after the node,
// for stack traces (`Object.defineProperty(visit, 'name', …)` for every node it walks), and a parse
// walks its tree twice (the search for literal autolinks, the drawn tree's definitions): that naming
// took about a tenth of the thread's time on a long document's thousands of small blocks. This is
// the same walk, in the same order and with the same answers, without the names.
import type { Node, Parent } from 'unist';
import { convert, type Test } from 'unist-util-is';

export const CONTINUE = true;
export const EXIT = false;
export const SKIP = 'skip';

type Action = typeof CONTINUE | typeof EXIT | typeof SKIP;
type ActionTuple = readonly [(Action | null | undefined | void)?, (number | null | undefined)?];
type VisitorResult = Action | ActionTuple | number | null | undefined | void;
type Visitor = (node: Node, ancestors: Parent[], index: number | undefined) => VisitorResult;
interface Visitors {
  enter?: Visitor | null;
  exit: Visitor;
}

const empty: ActionTuple = [];

function toResult(value: VisitorResult): ActionTuple {
  if (Array.isArray(value)) return value as ActionTuple;
  if (typeof value === 'number') return [CONTINUE, value];
  return value === null || value === undefined ? empty : [value as Action];
}

/** Walks `tree` as the library does: `(tree, test?, visitor | visitors, reverse?)`. */
export function visitParents(tree: Node, testOrVisitors: Test | Visitor | Visitors, visitorsOrReverse?: Visitor | Visitors | boolean | null, reverse?: boolean | null): void {
  if (!tree || typeof tree !== 'object') throw new Error(`Unexpected value \`${tree}\` for \`tree\`, expected node`);
  let preorder = true;
  let check: Test | undefined;
  let visitors: unknown;
  if (typeof visitorsOrReverse === 'function' || (visitorsOrReverse && typeof visitorsOrReverse === 'object')) {
    check = testOrVisitors as Test;
    visitors = visitorsOrReverse;
    if (reverse) preorder = false;
  } else {
    visitors = testOrVisitors;
    if (visitorsOrReverse) preorder = false;
  }
  let enter: Visitor | undefined;
  let exit: Visitor | undefined;
  if (typeof visitors === 'function') enter = visitors as Visitor;
  else if (visitors && typeof visitors === 'object') {
    const given = visitors as Partial<Visitors>;
    if (typeof given.enter === 'function') enter = given.enter;
    else if (given.enter !== null && given.enter !== undefined) throw new Error(`Unexpected value \`${given.enter}\` for \`visitors.enter\`, expected optional visitor`);
    if (typeof given.exit === 'function') exit = given.exit;
    else throw new Error(`Unexpected value \`${given.exit}\` for \`visitors.exit\`, expected visitor (pass a visitor directly if you only want an enter visitor)`);
  } else throw new Error(`Unexpected value \`${visitors}\` for \`enter\` or \`visitors\`, expected visitor or object with visitors`);

  const is = convert(check);
  const step = preorder ? 1 : -1;

  function visit(node: Node, index: number | undefined, parents: Parent[]): ActionTuple {
    const matches = !check || is(node, index, parents[parents.length - 1] || undefined);
    let result = empty;
    if (enter && matches) {
      result = toResult(enter(node, parents, index));
      if (result[0] === EXIT) return result;
    }
    // The children are read again at each step: a visitor may have put others in their place.
    const parent = node as Parent;
    if ('children' in node && parent.children && result[0] !== SKIP) {
      let offset = (preorder ? -1 : parent.children.length) + step;
      const grandparents = [...parents, parent];
      while (offset > -1 && offset < parent.children.length) {
        const subresult = visit(parent.children[offset]!, offset, grandparents);
        if (subresult[0] === EXIT) return subresult;
        offset = typeof subresult[1] === 'number' ? subresult[1] : offset + step;
      }
    }
    if (exit && matches) {
      const exitResult = toResult(exit(node, parents, index));
      if (exitResult[0] === SKIP) throw new Error(`Unexpected value \`${exitResult[0]}\` from \`exit\`, expected \`CONTINUE\`, \`EXIT\`, index, or nothing`);
      if (exitResult[0] === EXIT || typeof exitResult[1] === 'number') return exitResult;
    }
    return result;
  }

  visit(tree, undefined, []);
}
