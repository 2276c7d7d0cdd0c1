import type { Node, Parent } from 'unist';
import * as library from 'unist-util-visit-parents';
import { describe, expect, it } from 'vitest';

import * as unnamed from './visit-parents-unnamed';

type Walker = typeof unnamed;

const text = (value: string) => ({ type: 'text', value });
const tree = (): Parent =>
  ({
    type: 'root',
    children: [
      { type: 'paragraph', children: [text('a'), { type: 'emphasis', children: [text('b'), text('c')] }, text('d')] },
      { type: 'heading', children: [text('e')] },
      { type: 'paragraph', children: [text('f'), { type: 'strong', children: [text('g')] }] },
      { type: 'thematicBreak' },
    ],
  }) as Parent;

const label = (node: Node) => ('value' in node ? String(node.value) : node.type);

/** What each walker saw, in order, with the answers a case gives; the tree as the walk left it. */
function walk(walker: Walker, run: (walker: Walker, seen: string[], root: Parent) => void) {
  const seen: string[] = [];
  const root = tree();
  let error: string | null = null;
  try {
    run(walker, seen, root);
  } catch (thrown) {
    error = (thrown as Error).message;
  }
  return { seen, error, root };
}

const seenAt = (seen: string[]) => (node: Node, parents: Parent[], index: number | undefined) => {
  seen.push(`${label(node)}@${index ?? '-'}/${parents.map((parent) => parent.type).join('>')}`);
};

const CASES: [string, (walker: Walker, seen: string[], root: Parent) => void][] = [
  ['every node in order', (w, seen, root) => w.visitParents(root, seenAt(seen))],
  ['in reverse', (w, seen, root) => w.visitParents(root, seenAt(seen), true)],
  ['only text, by a test', (w, seen, root) => w.visitParents(root, 'text', seenAt(seen))],
  ['a test function, in reverse', (w, seen, root) => w.visitParents(root, (node: Node) => node.type !== 'text', seenAt(seen), true)],
  [
    'skipping what emphasis holds',
    (w, seen, root) =>
      w.visitParents(root, (node: Node, parents: Parent[], index: number | undefined) => {
        seenAt(seen)(node, parents, index);
        return node.type === 'emphasis' ? w.SKIP : undefined;
      }),
  ],
  [
    'stopping at the heading',
    (w, seen, root) =>
      w.visitParents(root, (node: Node, parents: Parent[], index: number | undefined) => {
        seenAt(seen)(node, parents, index);
        return node.type === 'heading' ? w.EXIT : w.CONTINUE;
      }),
  ],
  [
    'going on at an index after removing a node',
    (w, seen, root) =>
      w.visitParents(root, (node: Node, parents: Parent[], index: number | undefined) => {
        seenAt(seen)(node, parents, index);
        const parent = parents.at(-1);
        if (node.type === 'emphasis' && parent && index !== undefined) {
          parent.children.splice(index, 1);
          return [w.SKIP, index] as const;
        }
        return undefined;
      }),
  ],
  [
    'going on in the children a visitor put in place of the others',
    (w, seen, root) =>
      w.visitParents(root, (node: Node, parents: Parent[], index: number | undefined) => {
        seenAt(seen)(node, parents, index);
        const parent = parents.at(-1);
        if (node.type === 'heading' && parent) parent.children = [...parent.children.slice(0, 2), { type: 'thematicBreak' } as Parent['children'][number]];
        return undefined;
      }),
  ],
  ['enter and exit', (w, seen, root) => w.visitParents(root, { enter: seenAt(seen), exit: (node) => void seen.push(`exit ${label(node)}`) })],
  [
    'exit only, stopping on the way out',
    (w, seen, root) =>
      w.visitParents(root, {
        exit: (node) => {
          seen.push(`exit ${label(node)}`);
          return node.type === 'emphasis' ? w.EXIT : undefined;
        },
      }),
  ],
  [
    'going on past a sibling from exit',
    (w, seen, root) =>
      w.visitParents(root, {
        enter: seenAt(seen),
        exit: (node, _parents, index) => (node.type === 'emphasis' && index !== undefined ? index + 2 : undefined),
      }),
  ],
  ['exit answering skip is refused', (w, seen, root) => w.visitParents(root, { exit: () => w.SKIP })],
  ['no visitor', (w, _seen, root) => w.visitParents(root, undefined as never)],
  ['no tree', (w, seen) => w.visitParents(null as never, seenAt(seen))],
];

describe("the markdown thread's walk of a tree without naming each visit", () => {
  it.each(CASES)("walks as the library does: %s", (_case, run) => {
    const mine = walk(unnamed, run);
    const theirs = walk(library as unknown as Walker, run);
    expect(mine).toEqual(theirs);
    expect(mine.seen.length + (mine.error ? 1 : 0)).toBeGreaterThan(0);
  });
});
