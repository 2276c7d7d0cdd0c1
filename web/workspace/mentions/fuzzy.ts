// Fuzzy ranking shared by the composer's completion menus; a lower score is a better match.

const WORD_SPLIT = /[/_.\-\s]+/;

export function fuzzyScore(query: string, candidate: string): number | null {
  const q = query.trim().normalize('NFKC').toLowerCase();
  if (q === '') return 0;
  const c = candidate.normalize('NFKC').toLowerCase();
  if (c === '') return null;
  if (c === q) return 0;
  if (c.startsWith(q)) return 10 + 0.01 * (c.length - q.length);
  const words = c.split(WORD_SPLIT);
  const word = words.findIndex((part) => part.startsWith(q));
  if (word >= 0) return 20 + word + 0.01 * c.length;
  const position = c.indexOf(q);
  if (position >= 0) return 40 + 0.1 * position + 0.01 * c.length;
  let skipped = 0;
  let at = 0;
  let previous = -1;
  for (const character of q) {
    const found = c.indexOf(character, at);
    if (found < 0) return null;
    if (previous >= 0) skipped += found - previous - 1;
    previous = found;
    at = found + character.length;
  }
  return 80 + 0.5 * skipped + 0.01 * c.length;
}

/** The text before a position sits in a fenced block or an inline code span. */
export function isInsideCode(before: string): boolean {
  const fences = before.split('```').length - 1;
  if (fences % 2 === 1) return true;
  const lastLine = before.slice(before.lastIndexOf('\n') + 1);
  return (lastLine.split('`').length - 1) % 2 === 1;
}
