// Markdown shapes nested thousands deep: their parse or drawing follows the nesting one call deeper
// per level, or works for seconds. The later ones are read differently by a guess at fences, code
// and pairing than by the parser, which nests them all.
const DEPTH = 5_000;
export const word = (stars: number) => `${'*'.repeat(stars)}word${'*'.repeat(stars)}`;
const deepList = `${'- '.repeat(3_000)}x`;
/** A list nested one level a line by indentation, the lines joined by `end`. */
const indentedList = (prefix: string, end: string) => Array.from({ length: 300 }, (_, level) => `${prefix}${'  '.repeat(level)}- item`).join(end);

export const DEEP_SHAPES: [string, string][] = [
  ['list markers on one line', deepList],
  ['quote marks', '>'.repeat(DEPTH)],
  ['emphasis around a word', word(DEPTH / 2)],
  ['quotes and lists mixed', `${'> - '.repeat(DEPTH / 2)}x`],
  ['ordered lists', `${'1. '.repeat(DEPTH)}x`],
  ['a list indented one level a line', Array.from({ length: DEPTH }, (_, level) => `${'  '.repeat(level)}- item`).join('\n')],
  ['openers across a paragraph', `${'*a '.repeat(DEPTH)}x${' a*'.repeat(DEPTH)}`],
  ['brackets', `${'['.repeat(DEPTH)}x${']'.repeat(DEPTH)}`],
  ['quotes after a normal paragraph', `Intro text.\n\n${'>'.repeat(DEPTH)} x`],
  ['a list after a backtick fence whose info string holds a backtick', `\`\`\`a\`\n${deepList}`],
  ['a list after a fence that its list item ends', `- a\n\n  \`\`\`\nb\n\n${deepList}`],
  ['a list after fence marks inside an HTML block', `<pre>\n\`\`\`\n</pre>\n\n${deepList}`],
  ['a list indented inside a quote', indentedList('>', '\n')],
  ['a list with lines ending in carriage returns', indentedList('', '\r')],
  ['footnote definitions', `${'[^a]: '.repeat(DEPTH)}x`],
  ['emphasis opened after punctuation', `${'x.*a'.repeat(DEPTH / 2)} y ${'a*.x'.repeat(DEPTH / 2)}`],
  ['emphasis whose closers sit in link text', `${'*a [b c*](u) '.repeat(DEPTH / 2)}x${' a*'.repeat(DEPTH / 2)}`],
  ['emphasis left open by runs of two', `${'*a b**c d** '.repeat(DEPTH / 2)}x${' a*'.repeat(DEPTH / 2)}`],
  ['brackets closed only inside code', '[a `]` '.repeat(DEPTH)],
  ['brackets closed only inside HTML', '[<x y="]">'.repeat(DEPTH)],
];
