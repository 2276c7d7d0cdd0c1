import commonmark from 'commonmark-spec';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { describe, expect, it } from 'vitest';

import { gfmSyntax } from './gfm-extensions';
import { splitBlocks, splitMarkdownBlocks, type BlockSplit } from './markdown-blocks';
import { referenceWords } from './reference-words';

// Each text with the blocks it is cut into.
const cuts: [string, string, string[]][] = [
  ['a link reference definition', 'a\n\n[ref]: https://x.test\n\n[ref]', ['a\n\n', '[ref]: https://x.test\n\n', '[ref]']],
  ['a footnote definition', 'a[^1]\n\n[^1]: note\n\nb', ['a[^1]\n\n', '[^1]: note\n\n', 'b']],
  ['an HTML block that runs on across blank lines, then ends', 'a\n\n<pre>\nx\n\ny</pre>\n\nb', ['a\n\n', '<pre>\nx\n\ny</pre>\n\n', 'b']],
  ['a comment closed on its own line', '<!--\nnote\n\nmore\n-->\n\n# Title\n\ntext', ['<!--\nnote\n\nmore\n-->\n\n', '# Title\n\n', 'text']],
  ['a comment closed where it starts', 'a\n\n<!-- x -->\n\nb', ['a\n\n', '<!-- x -->\n\n', 'b']],
  ['"<!-->", a comment that ends at once', '<!-->\n\nb', ['<!-->\n\n', 'b']],
  ['a comment not closed yet', 'a\n\n<!-- x\n\nb\n\nc', ['a\n\n', '<!-- x\n\nb\n\nc']],
  ['a processing instruction', 'a\n\n<?php\n\nx\n?>\n\nb', ['a\n\n', '<?php\n\nx\n?>\n\n', 'b']],
  ['lines ended by carriage returns', 'a\r\rb\r\r<!--\r\rc -->', ['a\r\r', 'b\r\r', '<!--\r\rc -->']],
  // A comment in a list item ends with the item: at the first line indented less than the item's text.
  ['a comment in a list item, which the item\'s end ends', '- <!--\n\nb\n\n-->\n\nc', ['- <!--\n\nb\n\n', '-->\n\n', 'c']],
  ['a comment in a fence at the line\'s start: code', '```\n<!--\n```\n\nb', ['```\n<!--\n```\n\n', 'b']],
  // The parser ends the item's fence at the line "<!--", which starts a comment that ends at "-->".
  ['a comment after an indented fence', '- a\n\n  ```\n<!--\n```\n\nb\n-->\n\nc', ['- a\n\n  ```\n<!--\n```\n\nb\n-->\n\n', 'c']],
  // A fence at the line's start ends a list item's fence, and opens one of its own.
  ['a list item\'s fence that a fence at the line\'s start ends', '1. Install:\n   ```bash\n   npm i\n```\n\nThen run it.\n\n```bash\nnpm start\n```\n\nDone.', ['1. Install:\n   ```bash\n   npm i\n```\n\nThen run it.\n\n```bash\nnpm start\n```\n\n', 'Done.']],
  ['a list item\'s fence closed in the item', '1. Install:\n   ```bash\n   npm i\n   ```\n\nThen run it.', ['1. Install:\n   ```bash\n   npm i\n   ```\n\n', 'Then run it.']],
  ['a fence line in an HTML block that a blank line ends', '<details><summary>Code</summary>\n```python\n\nx\n```\n\nMore\n\n```js\n```\n\nEnd.', ['<details><summary>Code</summary>\n```python\n\nx\n```\n\nMore\n\n```js\n```\n\n', 'End.']],
  ['an HTML block that ends before a fence', '<details>\n\n```python\nx\n```\n\nEnd.', ['<details>\n\n', '```python\nx\n```\n\n', 'End.']],
  ['a fence left open in a list item, which the item\'s end ends', '- ```\n  x\n\nafter', ['- ```\n  x\n\nafter']],
  ['fences of both kinds', 'a\n\n```\nx\n\ny\n```\n\n- l\n\n- m\n\nz', ['a\n\n', '```\nx\n\ny\n```\n\n', '- l\n\n- m\n\n', 'z']],
  // A list item after a blank line goes on a list above it; with none above it starts a block.
  ['a list after a paragraph, a loose list, and a list after text that goes on a list', 'a\n\n- l\n\n- m\n\n1. n\n\n- o\nlazy\n\n- p\n\n> q\n\n- r', ['a\n\n', '- l\n\n- m\n\n1. n\n\n- o\nlazy\n\n- p\n\n', '> q\n\n- r']],
];

describe('splitMarkdownBlocks', () => {
  it.each(cuts)('cuts %s', (_case, text, blocks) => {
    expect(splitMarkdownBlocks(text)).toEqual(blocks);
  });
});

// Texts made of lines of many shapes, each seed the same text on every run: the shapes that open,
// close and hold fences and HTML blocks at the top level, in list items and in quotes.
const LINE_SHAPES = [
  ...Array.from({ length: 40 }, (_, index) => (index % 2 ? '' : 'text')),
  'more words', '# H', '---', '***', '* * *', '===', '- - -', '| a | b |', '|---|---|', '| 1 | 2 |',
  '```', '```js', '~~~', '````', ' ```', '  ```', '   ```bash', '    ```', '\t```', ' \t```', '```a`', '  ~~~',
  '- ```', '* ```', '1. ```', '2. ```', '10. ```', '- - ```', '  - ```', '-    ```', '-     ```', '-\t```', '> ```',
  '- item', '* star', '+ plus', '1. one', '2. two', '10. ten', '1) paren', '-', '1.', '  - nested', '    - deeper', '-\tx', '\t- x', '1.\tx',
  '  cont', '   cont', ' x', '    code', '     five', '      deep', '\tcode',
  '<div>', '</div>', '  <div>', '- <div>', '<p>', '</p>', '<details><summary>Code</summary>', '<span>', '<br>', '<del>', '<a href="x">', '<x-y a="1">',
  '<!--', '-->', '<!-- x -->', '  <!--', '- <!--', '<pre>', '</pre>', '<script>', '</script>', '<?php', '?>', '<!DOCTYPE html>',
  '> quote', '>', '> - item', '>     code',
];

/** A generator of numbers in [0, 1) that gives the same ones for the same seed. */
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1_664_525) + 1_013_904_223) >>> 0;
    return state / 2 ** 32;
  };
}

const parseOptions = { extensions: gfmSyntax.micromarkExtensions, mdastExtensions: gfmSyntax.fromMarkdownExtensions };
/** The parser's reading of a text: its top-level nodes, without their places in the text. */
const topLevel = (text: string) => JSON.stringify(fromMarkdown(text, parseOptions).children, (key, value: unknown) => (key === 'position' ? undefined : value));
const splitOf = (split: BlockSplit) => split.blocks.map(({ source, start }) => [source, start]);

describe('texts of random lines', () => {
  it('are cut into blocks that parse as the whole text, and cut again as they grow as when cut whole', () => {
    const differing: string[] = [];
    const resumedDiffering: string[] = [];
    let blocks = 0;
    for (let seed = 1; seed <= 1_500; seed += 1) {
      const random = seeded(seed);
      const lines = Array.from({ length: 3 + Math.floor(random() * 14) }, () => LINE_SHAPES[Math.floor(random() * LINE_SHAPES.length)]!);
      const text = lines.join(random() < 0.05 ? '\r\n' : '\n');
      const cut = splitMarkdownBlocks(text);
      blocks += cut.length;
      if (cut.map((block) => topLevel(block).slice(1, -1)).filter(Boolean).join(',') !== topLevel(text).slice(1, -1)) differing.push(text);
      let split: BlockSplit | null = null;
      for (let length = 0; length <= text.length; length += 1 + Math.floor(random() * 6)) {
        split = splitBlocks(text.slice(0, length), split);
        if (JSON.stringify(splitOf(split)) !== JSON.stringify(splitOf(splitBlocks(text.slice(0, length))))) {
          resumedDiffering.push(text.slice(0, length));
          break;
        }
      }
    }
    expect(differing).toEqual([]);
    expect(resumedDiffering).toEqual([]);
    // Cut where they may be: far more blocks than texts.
    expect(blocks).toBeGreaterThan(2_000);
  }, 60_000);

  it('hold a reply of steps whose fences stand in their items, cut after each step as one parse reads it', () => {
    const steps = Array.from({ length: 100 }, (_, index) => `${index + 1}. Step ${index}:\n   \`\`\`bash\n   run ${index}\n${index % 10 === 9 ? '' : '   '}\`\`\`\n\nThe step ${index} done.`);
    const text = `${steps.join('\n\n')}\n\n\`\`\`\nlast\n\`\`\``;
    const cut = splitMarkdownBlocks(text);
    expect(cut.length).toBeGreaterThan(150);
    expect(cut.map((block) => topLevel(block).slice(1, -1)).join(',')).toBe(topLevel(text).slice(1, -1));
  });
});

describe('a split resumed from the last cut', () => {
  const examples = commonmark.tests.map(({ markdown }) => markdown.replaceAll('→', '\t'));
  const same = (resumed: BlockSplit, text: string) => expect(resumed.blocks.map(({ source, start }) => [source, start])).toEqual(splitBlocks(text).blocks.map(({ source, start }) => [source, start]));

  it.each([
    ['the cut cases', cuts.map(([, text]) => text).join('\n\n')],
    ['the CommonMark examples', examples.slice(0, 160).join('\n\n')],
  ])('gives the blocks of a whole split for %s grown a character at a time', (_case, text) => {
    let split: BlockSplit | null = null;
    for (let length = 0; length <= text.length; length += 1) {
      const resumed = splitBlocks(text.slice(0, length), split);
      same(resumed, text.slice(0, length));
      if (split) for (let index = 0; index < resumed.kept; index += 1) expect(resumed.blocks[index]).toBe(split.blocks[index]);
      split = resumed;
    }
    expect(split!.blocks.length).toBeGreaterThan(20);
  }, 120_000);

  it('keeps the blocks before the last cut, and a growing text\'s cut blocks once they are done', () => {
    const paragraphs = Array.from({ length: 300 }, (_, index) => `Paragraph ${index} with [a link][ref].`).join('\n\n');
    let split = splitBlocks(paragraphs);
    const firsts = split.blocks.slice(0, 10);
    for (const delta of ['\n\nMore', ' text', '\n\n', 'Last', '\n\n[ref]: https://x.test']) {
      split = splitBlocks(split.text + delta, split);
      expect(split.kept).toBeGreaterThanOrEqual(298);
    }
    expect(split.blocks.slice(0, 10)).toEqual(firsts);
    split.blocks.slice(0, 10).forEach((block, index) => expect(block).toBe(firsts[index]));
    same(split, split.text);
  });

  it('goes on from the first of several earlier splits that the text goes on from', () => {
    const paragraphs = (count: number) => Array.from({ length: count }, (_, index) => `Paragraph ${index}.`).join('\n\n');
    const drawn = splitBlocks(paragraphs(100));
    // A version further on, drawn in between: the next version of the stream is shorter than it.
    const ahead = splitBlocks(paragraphs(120), drawn);
    const next = splitBlocks(`${paragraphs(100)} more`, [ahead, drawn]);
    // Cut again from the last paragraph but one: the last one's line was not whole.
    expect(next.kept).toBe(98);
    next.blocks.slice(0, 98).forEach((block, index) => expect(block).toBe(drawn.blocks[index]));
    same(next, next.text);
    expect(splitBlocks('another text', [ahead, drawn]).kept).toBe(0);
  });

  it.each([
    ['a change before the last cut', (text: string) => `x${text}`],
    ['a text cut short', (text: string) => text.slice(0, 20)],
    ['another text', () => 'a\n\nb'],
  ])('cuts anew after %s', (_case, change) => {
    const text = cuts.map(([, cut]) => cut).join('\n\n');
    const changed = change(text);
    same(splitBlocks(changed, splitBlocks(text)), changed);
  });
});

describe('the words of a block\'s labels', () => {
  it.each([
    ['a link reference definition', '[ref]: https://x.test', ['REF']],
    ['a footnote definition', '[^1]: note', ['^1']],
    ['a definition inside a quote and a list', '> - [ref]: https://x.test', ['REF']],
    ['a label over several lines', '[multi\nline\nlabel]: https://x.test', ['MULTI']],
    ['a label of 999 characters', `[${'x'.repeat(999)}]: u`, ['X'.repeat(999)]],
    ['an escaped bracket in a label', '[a\\]b]: u', ['A\\]B']],
    ['a label of 1,000 characters', `[${'x'.repeat(1_000)}]: u`, []],
    ['an empty label', '[]: u', []],
    ['a link, not a definition', '[text](https://x.test)', []],
    ['a label broken by a backslash at a line end', '[x\\\ny]: u', []],
    ['lines of unclosed brackets', '[x\n'.repeat(2_000), []],
    ['brackets that close without a colon', '[x] [y]\n'.repeat(2_000), []],
    // A later label inside an earlier one's scan ends where it ends: here at a colon.
    ['a definition after an unclosed bracket', `[${'x'.repeat(1_200)}\n[ref]: u`, ['REF']],
  ])('find where %s may stand', (_case, text, defined) => {
    expect(referenceWords(text).defined).toEqual(defined);
  });

  it('are the first words after every bracket, in the case labels are compared, past a quote\'s marks', () => {
    expect([...referenceWords('See [Foo bar], [^Note] and [ baz].\n> and [\n> quoted label].').used]).toEqual(['FOO', '^NOTE', 'BAZ', '>', 'QUOTED']);
  });
});
