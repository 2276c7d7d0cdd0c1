import { describe, expect, it } from 'vitest';

import { splitMarkdownBlocks } from './markdown-blocks';

const whole = (text: string) => splitMarkdownBlocks(text).length === 1;

describe('splitMarkdownBlocks keeps a text whole', () => {
  it.each([
    ['a link reference definition', 'a\n\n[ref]: https://x.test\n\n[ref]', true],
    ['a footnote definition', 'a[^1]\n\n[^1]: note\n\nb', true],
    ['a definition inside a quote and a list', 'a\n\n> - [ref]: https://x.test\n\nb', true],
    ['a label over several lines', 'a\n\n[multi\nline\nlabel]: https://x.test\n\nb', true],
    ['a label of 999 characters', `a\n\n[${'x'.repeat(999)}]: u\n\nb`, true],
    ['an escaped bracket in a label', 'a\n\n[a\\]b]: u\n\nb', true],
    ['an HTML block that may span blank lines', 'a\n\n<pre>\nx\n\ny</pre>\n\nb', true],
    ['a comment after carriage returns', 'a\r\rb\r\r<!--\r\rc -->', true],
    ['a label of 1,000 characters', `a\n\n[${'x'.repeat(1_000)}]: u\n\nb`, false],
    ['an empty label', 'a\n\n[]: u\n\nb', false],
    ['a link, not a definition', 'a\n\n[text](https://x.test)\n\nb', false],
    ['a label broken by a backslash at a line end', 'a\n\n[x\\\ny]: u\n\nb', false],
    ['lines of unclosed brackets', `a\n\n${'[x\n'.repeat(2_000)}\nb`, false],
    ['brackets that close without a colon', `a\n\n${'[x] [y]\n'.repeat(2_000)}\nb`, false],
    // A later label inside an earlier one's scan ends where it ends: here at a colon.
    ['a definition after an unclosed bracket', `a\n\n[${'x'.repeat(1_200)}\n[ref]: u\n\nb`, true],
  ])('%s: %s', (_case, text, kept) => {
    expect(whole(text)).toBe(kept);
    expect(splitMarkdownBlocks(text).join('')).toBe(text);
  });
});
