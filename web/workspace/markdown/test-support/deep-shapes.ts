// Markdown shapes nested 5,000 deep: their parse or drawing follows the nesting one call deeper
// per level.
const DEPTH = 5_000;
export const word = (stars: number) => `${'*'.repeat(stars)}word${'*'.repeat(stars)}`;

export const DEEP_SHAPES: [string, string][] = [
  ['list markers on one line', `${'- '.repeat(3_000)}x`],
  ['quote marks', '>'.repeat(DEPTH)],
  ['emphasis around a word', word(DEPTH / 2)],
  ['quotes and lists mixed', `${'> - '.repeat(DEPTH / 2)}x`],
  ['ordered lists', `${'1. '.repeat(DEPTH)}x`],
  ['a list indented one level a line', Array.from({ length: DEPTH }, (_, level) => `${'  '.repeat(level)}- item`).join('\n')],
  ['openers across a paragraph', `${'*a '.repeat(DEPTH)}x${' a*'.repeat(DEPTH)}`],
  ['brackets', `${'['.repeat(DEPTH)}x${']'.repeat(DEPTH)}`],
  ['quotes after a normal paragraph', `Intro text.\n\n${'>'.repeat(DEPTH)} x`],
];
