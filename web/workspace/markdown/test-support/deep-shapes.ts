// Markdown shapes nested thousands deep: their parse or drawing follows the nesting one call deeper
// per level, or works for seconds. The later ones are read differently by a quick look at fences,
// code and pairing than by the parser, which nests them all.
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
  ['a list indented one level a line', Array.from({ length: 700 }, (_, level) => `${'  '.repeat(level)}- item`).join('\n')],
  ['openers across a paragraph', `${'*a '.repeat(DEPTH)}x${' a*'.repeat(DEPTH)}`],
  ['brackets', `${'['.repeat(DEPTH)}x${']'.repeat(DEPTH)}`],
  ['quotes after a normal paragraph', `Intro text.\n\n${'>'.repeat(DEPTH)} x`],
  ['a list after a backtick fence whose info string holds a backtick', `\`\`\`a\`\n${deepList}`],
  ['a list after a fence that its list item ends', `- a\n\n  \`\`\`\nb\n\n${deepList}`],
  ['a list after fence marks inside an HTML block', `<pre>\n\`\`\`\n</pre>\n${deepList}`],
  ['a list indented inside a quote', indentedList('>', '\n')],
  ['a list with lines ending in carriage returns', indentedList('', '\r')],
  ['footnote definitions', `${'[^a]: '.repeat(DEPTH)}x`],
  ['emphasis opened after punctuation', `${'x.*a'.repeat(DEPTH / 2)} y ${'a*.x'.repeat(DEPTH / 2)}`],
  ['emphasis whose closers sit in link text', `${'*a [b c*](u) '.repeat(DEPTH / 2)}x${' a*'.repeat(DEPTH / 2)}`],
  ['emphasis left open by runs of two', `${'*a b**c d** '.repeat(DEPTH / 2)}x${' a*'.repeat(DEPTH / 2)}`],
  ['brackets closed only inside code', '[a `]` '.repeat(DEPTH)],
  ['brackets closed only inside HTML', '[<x y="]">'.repeat(DEPTH)],
];

/** JSON nested `depth` deep, an object and an array in turn, pretty-printed two columns a level. */
function nestedJson(depth: number): string {
  const value = (level: number): unknown => (level === depth ? 'leaf' : level % 2 === 0 ? { [`k${level}`]: value(level + 1), n: [-1, 2] } : [value(level + 1), `x[${level}]`]);
  return JSON.stringify(value(0), null, 2);
}

/** Ordinary code that nests deep in its own way, fenced: drawn as code, never as plain text. */
export const CODE_SHAPES: [string, string][] = [
  ['pretty-printed JSON nested 40 deep in a fence', `\`\`\`json\n${nestedJson(40)}\n\`\`\``],
  ['HTML indented 80 columns in a fence', `\`\`\`html\n${Array.from({ length: 40 }, (_, level) => `${'  '.repeat(level)}<div class="level-${level}">`).join('\n')}\n\`\`\``],
  ['a diff of deeply indented code', `\`\`\`diff\n${Array.from({ length: 60 }, (_, line) => `-${' '.repeat(70)}old(${line});\n+${' '.repeat(70)}new(${line});`).join('\n')}\n\`\`\``],
  ['comment banners', `\`\`\`c\n/${'*'.repeat(70)}\n * Section\n ${'*'.repeat(70)}/\n// ${'='.repeat(70)}\n# ${'-'.repeat(70)} #\n/* ${'*-'.repeat(30)} */\n\`\`\``],
  ['YAML lists nested in a fence', `\`\`\`yaml\n${Array.from({ length: 12 }, (_, level) => `${'  '.repeat(level)}- key${level}:`).join('\n')}\n\`\`\``],
  ['pointers and dunders in C and Python', `\`\`\`c\n${'char *name = *argv;\n'.repeat(50)}\`\`\`\n\`\`\`python\n${'    __slots__ = __all__\n'.repeat(50)}\`\`\``],
];

/**
 * Paragraphs whose closers find no opener: the parser looks back over every earlier mark for each
 * of them, so its work grows with the square of the text while nothing nests.
 */
export const slowShapes = (count: number): [string, string][] => [
  ['closing stars', 'a* '.repeat(count)],
  ['closing brackets', 'a] '.repeat(count)],
  ['openers before closers of another mark', `${'*a '.repeat(count)}x${' a_'.repeat(count)}`],
  ['closing tildes', 'a~ '.repeat(count)],
];
