import { describe, expect, it } from 'vitest';

import { INLINE_NESTING_LIMIT, MARKDOWN_NESTING_LIMIT, nestsTooDeep } from './markdown-nesting';
import { CODE_SHAPES, DEEP_SHAPES, word } from './test-support/deep-shapes';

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
    ['a long tight list of bold items', Array.from({ length: 200 }, (_, index) => `- **Item ${index}**: see [the notes](https://x.test/${index}) and \`code\``).join('\n')],
    ['many links in one paragraph', Array.from({ length: 200 }, (_, index) => `[link ${index}](https://x.test/${index})`).join(' ')],
    ['many bold words in one paragraph', Array.from({ length: 200 }, (_, index) => `**w${index}**`).join(' ')],
    ...CODE_SHAPES,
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
