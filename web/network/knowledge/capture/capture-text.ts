// Plain text for a capture's name, summary and excerpt, taken from conversation markdown.

/** Plain text of markdown, at most `max` characters (a cut ends in "…"). */
export function plainExcerpt(text: string, max: number): string {
  const plain = text
    .replace(/^```.*$[\s\S]*?^```.*$/gm, ' ')
    .replace(/^#{1,6}\s+/gm, '')
    .replace(/[*_`>#-]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return plain.length > max ? `${plain.slice(0, max - 1).trimEnd()}…` : plain;
}

/** One line of at most `max` characters. */
export function singleLine(text: string, max: number): string {
  const line = text
    .replace(/[\r\n\u0000]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return line.length > max ? line.slice(0, max).trimEnd() : line;
}

export function normaliseLineBreaks(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

/** `text` cut to `max` characters, a cut one ending in "…". */
export function cutWithEllipsis(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max - 1).trimEnd()}…` : text;
}
