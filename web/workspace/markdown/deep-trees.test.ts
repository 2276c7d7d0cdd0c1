import type { Element, Root } from 'hast';
import { describe, expect, it } from 'vitest';

import codeHighlight from './code-highlight';
import { hastText } from './hast-text';
import { searchHitsPlugin } from './search-hits-plugin';

// A tree far deeper than any call stack: the page's own walks must not follow it by recursion.
function deepTree(depth: number): Root {
  const root: Root = { type: 'root', children: [] };
  let parent: Root | Element = root;
  for (let level = 0; level < depth; level += 1) {
    const child: Element = { type: 'element', tagName: 'span', properties: {}, children: [{ type: 'text', value: 'x' }] };
    parent.children.push(child);
    parent = child;
  }
  return root;
}

describe('walks of a rendered markdown tree', () => {
  const depth = 30_000;

  it('marks search hits at any depth', () => {
    const tree = deepTree(depth);
    searchHitsPlugin({ query: 'x' })(tree);
    expect((tree.children[0] as Element).children[0]).toMatchObject({ tagName: 'mark' });
  });

  it('reads the text and visits code blocks at any depth', () => {
    const tree = deepTree(depth);
    expect(hastText(tree)).toHaveLength(depth);
    expect(() => codeHighlight()(tree)).not.toThrow();
  });
});
