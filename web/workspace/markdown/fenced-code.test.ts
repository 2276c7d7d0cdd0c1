import type { Nodes, Root } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { describe, expect, it } from 'vitest';

import { fencedCodeTree } from './fenced-code';
import { gfmSyntax } from './gfm-extensions';
import { splitMarkdownBlocks } from './markdown-blocks';

function parsed(source: string): Root {
  const tree = fromMarkdown(source, { extensions: gfmSyntax.micromarkExtensions, mdastExtensions: gfmSyntax.fromMarkdownExtensions });
  const pending: Nodes[] = [tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    delete node.position;
    if ('children' in node) pending.push(...node.children);
  }
  return tree;
}

describe('the tree of a block that is one fenced code block', () => {
  it.each([
    ['a named language', '```c\nint main(void) {\n  return 0;\n}\n```'],
    ['no language', '```\nplain\n```'],
    ['tildes, a longer closing fence and blank lines around', '\n\n~~~~python\n\tindented by a tab\n    and four spaces\n~~~~~~  \n\n'],
    ['a closing fence indented by three spaces', '```js\nx\n   ```'],
    ['lines that look like markup or a shorter fence', '````md\n# heading\n| a | b |\n```\n<div>&amp;</div>\n````'],
    ['a fence of the other kind inside', '```\n~~~\n```'],
    ['no lines', '```rust\n```'],
    ['blank lines only', '```\n\n\n```'],
    ['a language of the allowed signs', '```c++\nx\n```'],
  ])('is the one the parser gives: %s', (_case, source) => {
    expect(fencedCodeTree(source)).toEqual(parsed(source));
  });

  it.each([
    ['an indented fence, whose lines lose that indent', ' ```\n x\n ```'],
    ['an info string with a meta part', '```js title\nx\n```'],
    ['an escape in the language', '```c\\+\\+\nx\n```'],
    ['a character reference in the language', '```c&#43;\nx\n```'],
    ['an unclosed fence, as while a reply streams in', '```c\nint x;'],
    ['a line closing it before the last', '```\na\n```\nafter\n```'],
    ['text after the fence', '```\na\n```\nafter'],
    ['a NUL', '```\na\0b\n```'],
    ['a carriage return', '```\r\na\r\n```'],
    ['no fence at all', 'text\n```'],
  ])('is left to the parser for %s', (_case, source) => {
    expect(fencedCodeTree(source)).toBeUndefined();
  });

  it('is the parser\'s for every fenced block a reply is cut into', () => {
    const reply = ['Intro.', '```ts\nconst a = 1;\n```', '~~~\n```\nnot closed by backticks\n~~~', '```\n\n```', 'Outro.'].join('\n\n');
    const fenced = splitMarkdownBlocks(reply).filter((block) => fencedCodeTree(block));
    expect(fenced).toHaveLength(3);
    for (const block of fenced) expect(fencedCodeTree(block)).toEqual(parsed(block));
  });
});
