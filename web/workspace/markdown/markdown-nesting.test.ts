import { describe, expect, it } from 'vitest';

import { INLINE_NESTING_LIMIT, MARKDOWN_NESTING_LIMIT, nestsTooDeep } from './markdown-nesting';
import { DEEP_SHAPES, word } from './test-support/deep-shapes';

/** JSON nested `depth` deep, an object and an array in turn, pretty-printed two columns a level. */
function nestedJson(depth: number): string {
  const value = (level: number): unknown => (level === depth ? 'leaf' : level % 2 === 0 ? { [`k${level}`]: value(level + 1), n: [-1, 2] } : [value(level + 1), `x[${level}]`]);
  return JSON.stringify(value(0), null, 2);
}

describe('nestsTooDeep', () => {
  it.each(DEEP_SHAPES)('finds %s too deep', (_shape, text) => {
    expect(nestsTooDeep(text)).toBe(true);
  });

  it.each([
    ['a nested list', '- a\n  - b\n    - c\n      1. d'],
    ['quoted lists', '> - a\n> > - b'],
    ['strong emphasis and links', '***Note:*** see [the guide](https://example.com) and **[bold link](https://x.test)**'],
    ['words with underscores and sums', 'snake_case_name and 2 * 3 * 4 and a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t'],
    ['a long thematic break', '*'.repeat(200)],
    ['deep indentation inside a fence', `\`\`\`json\n${'  '.repeat(200)}"deep": 1\n\`\`\``],
    ['pretty-printed JSON nested 40 deep in a fence', `\`\`\`json\n${nestedJson(40)}\n\`\`\``],
    ['the same JSON after a fence the parser does not see', `\`\`\`a\`\n${nestedJson(40)}`],
    ['HTML indented 80 columns in a fence', `\`\`\`html\n${Array.from({ length: 40 }, (_, level) => `${'  '.repeat(level)}<div class="level-${level}">`).join('\n')}\n\`\`\``],
    ['a diff of deeply indented code', `\`\`\`diff\n${Array.from({ length: 60 }, (_, line) => `-${' '.repeat(70)}old(${line});\n+${' '.repeat(70)}new(${line});`).join('\n')}\n\`\`\``],
    ['comment banners', `\`\`\`c\n/${'*'.repeat(70)}\n * Section\n ${'*'.repeat(70)}/\n// ${'='.repeat(70)}\n# ${'-'.repeat(70)} #\n/* ${'*-'.repeat(30)} */\n\`\`\``],
    ['YAML lists nested in a fence', `\`\`\`yaml\n${Array.from({ length: 12 }, (_, level) => `${'  '.repeat(level)}- key${level}:`).join('\n')}\n\`\`\``],
    ['a long tight list of bold items', Array.from({ length: 200 }, (_, index) => `- **Item ${index}**: see [the notes](https://x.test/${index}) and \`code\``).join('\n')],
    ['pointers and dunders in C and Python', `\`\`\`c\n${'char *name = *argv;\n'.repeat(50)}\`\`\`\n\`\`\`python\n${'    __slots__ = __all__\n'.repeat(50)}\`\`\``],
    ['many links in one paragraph', Array.from({ length: 200 }, (_, index) => `[link ${index}](https://x.test/${index})`).join(' ')],
    ['many bold words in one paragraph', Array.from({ length: 200 }, (_, index) => `**w${index}**`).join(' ')],
  ])('parses %s', (_shape, text) => {
    expect(nestsTooDeep(text)).toBe(false);
  });

  it('draws the line at the limit', () => {
    expect(nestsTooDeep('>'.repeat(MARKDOWN_NESTING_LIMIT))).toBe(false);
    expect(nestsTooDeep('>'.repeat(MARKDOWN_NESTING_LIMIT + 1))).toBe(true);
    expect(nestsTooDeep(word(INLINE_NESTING_LIMIT))).toBe(false);
    expect(nestsTooDeep(word(INLINE_NESTING_LIMIT + 1))).toBe(true);
    expect(nestsTooDeep(`${'['.repeat(INLINE_NESTING_LIMIT)}x`)).toBe(false);
    expect(nestsTooDeep(`${'['.repeat(INLINE_NESTING_LIMIT + 1)}x`)).toBe(true);
  });
});
