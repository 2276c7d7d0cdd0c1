// The tree of a block that is one paragraph of plain text, or of a run of a long list's items that
// each hold one line of plain text, made without the parser: what the parser gives them. Most
// paragraphs of an ordinary reply are such blocks, and so are the items of a long listing (of files,
// of names), and each parse costs a thread a fraction of a millisecond, a run of items several: a
// reply of a thousand short plain paragraphs, or a listing of tens of thousands of lines, would keep
// the threads busy for nothing.
import type { Element, ElementContent, Root } from 'hast';

import { listItemMarker } from './block-grammar';
import type { ParseRequest } from './parse-request';
import { plainLine, plainParagraph, STEP_CHARACTERS } from './text-steps';

type ItemsRequest = Extract<ParseRequest, { kind: 'items' }>;

const text = (value: string): ElementContent => ({ type: 'text', value });
const element = (tagName: string, children: ElementContent[], properties: Element['properties'] = {}): Element => ({ type: 'element', tagName, properties, children });

/**
 * The list of a run of items, each the same marker, one space and a line of plain text (blank lines
 * between them only in a loose list), or undefined when any line is other than that.
 */
function plainItems({ items, start, loose }: ItemsRequest): Root | undefined {
  const children: ElementContent[] = [text('\n')];
  let kind: string | undefined;
  for (const line of items.split('\n')) {
    if (line === '' && loose) continue;
    const marker = listItemMarker(line);
    if (!marker) return undefined;
    const mark = 'bullet' in marker ? marker.bullet : marker.delimiter;
    if (kind !== undefined && mark !== kind) return undefined;
    kind = mark;
    const markerLength = line.indexOf(mark) + 1;
    const content = line.slice(markerLength + 1);
    if (line[markerLength] !== ' ' || !plainLine(content)) return undefined;
    children.push(element('li', loose ? [text('\n'), element('p', [text(content)]), text('\n')] : [text(content)]), text('\n'));
  }
  if (kind === undefined) return undefined;
  const ordered = kind === '.' || kind === ')';
  const list = ordered ? element('ol', children, start !== null && start !== 1 ? { start } : {}) : element('ul', children);
  return { type: 'root', children: [list] };
}

/** The tree the parser would give the request, when it is short plain text or a run of plain items; else undefined. */
export function plainTree(request: ParseRequest): Root | undefined {
  if ((request.kind !== 'block' && request.kind !== 'items') || request.context) return undefined;
  const source = request.kind === 'block' ? request.source : request.items;
  // The parser reads a NUL as U+FFFD: such a text is left to it.
  if (source.length > STEP_CHARACTERS || source.includes('\0')) return undefined;
  if (request.kind === 'items') return plainItems(request);
  const paragraph = plainParagraph(source);
  if (paragraph === null) return undefined;
  return { type: 'root', children: [element('p', [text(paragraph)])] };
}
