// A block that is one long table is cut into its head (header and delimiter rows) and chunks of
// body rows. Each chunk parses the same on its own, under the same head, as inside the whole table
// (a body row's cells depend only on the head), so the rows can be parsed and drawn a chunk at a
// time instead of in one long task. Only a block whose table runs to its end or to a blank line,
// with every row holding a "|" and none of them able to start another block, is cut.
import { BLANK_LINE, startsBlock } from './block-grammar';

// Each chunk is parsed off the page's thread; a frame draws as many chunks as fit its budget
// (drawing-queue.ts), so a chunk is the smallest step a drawing can take on a busy machine. A table
// that fits in one chunk is drawn whole, in the block's own parse: drawn whole, a table of 100 rows
// took 300–450 ms of the page's thread in one task (its parse, drawing and layout, the first parse
// of the page besides).
export const TABLE_CHUNK_ROWS = 25;

export interface TableChunks {
  /** Header and delimiter rows. */
  head: string;
  /** Body rows, `TABLE_CHUNK_ROWS` a chunk; only the last one grows while a reply streams in. */
  rows: string[];
  /** What follows the table and its blank line, drawn as markdown of its own (may be empty). */
  after: string;
}

const DELIMITER_ROW = /^ {0,3}\|?[ \t]*:?-+:?[ \t]*(\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;

/** Cells of a row: cut at every "|" that no backslash escapes, less the outer edges; 0 without one. */
function cellCount(row: string): number {
  const text = row.trim();
  let pipes = 0;
  for (let index = 0; index < text.length; index += 1) {
    if (text[index] === '\\') index += 1;
    else if (text[index] === '|') pipes += 1;
  }
  const leading = text.startsWith('|') ? 1 : 0;
  const trailing = text.length > 1 && text.endsWith('|') && !text.endsWith('\\|') ? 1 : 0;
  return pipes === 0 ? 0 : pipes + 1 - leading - trailing;
}

/** The block's table in chunks, or null when it is no table that starts the block or is short. */
export function tableChunks(block: string, chunkRows = TABLE_CHUNK_ROWS): TableChunks | null {
  const lines = block.split('\n');
  const header = lines[0] ?? '';
  const delimiter = lines[1] ?? '';
  if (!header.includes('|') || startsBlock(header) || !DELIMITER_ROW.test(delimiter)) return null;
  // Without a pipe on both rows ("a" over "---" is a heading), or with cells that differ in number,
  // the rows are no table.
  const cells = cellCount(header);
  if (cells === 0 || cells !== cellCount(delimiter)) return null;
  let end = 2;
  while (end < lines.length && !BLANK_LINE.test(lines[end]!)) {
    const row = lines[end]!;
    if (!row.includes('|') || startsBlock(row)) return null;
    end += 1;
  }
  const body = lines.slice(2, end);
  if (body.length <= chunkRows) return null;
  const rows: string[] = [];
  for (let start = 0; start < body.length; start += chunkRows) rows.push(body.slice(start, start + chunkRows).join('\n'));
  return { head: `${header}\n${delimiter}`, rows, after: lines.slice(end + 1).join('\n') };
}
