// Marks of the conversation search: every literal, case-insensitive hit of the trimmed query.
import { Fragment } from 'react';
import { memoLocalised } from '../../shell/localised-memo';

export interface HighlightPiece {
  text: string;
  hit: boolean;
}

// Only the syntax characters: with the Unicode flag any other escaped character ("\-") is an error.
function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
}

/**
 * A pattern that finds the text literally, in any letter case, every hit, or null for an empty
 * text. Hits are found in the searched text itself, so their places and lengths are that text's.
 */
export function literalPattern(text: string): RegExp | null {
  return text === '' ? null : new RegExp(escapeRegExp(text), 'giu');
}

/** A pattern that finds the trimmed query as literal text, or null for a blank query. */
export function searchPattern(query: string): RegExp | null {
  return literalPattern(query.trim());
}

/** Whether a text holds a hit of the query; never for a blank query. */
export function holdsHit(query: string): (text: string) => boolean {
  const global = searchPattern(query);
  if (!global) return () => false;
  // Without the global flag the pattern keeps no place between texts.
  const pattern = new RegExp(global.source, 'iu');
  return (text) => pattern.test(text);
}

/** The text cut into hits of the query and the pieces between them, in order. */
export function splitHighlights(text: string, query: string): HighlightPiece[] {
  const pattern = searchPattern(query);
  if (!pattern || text === '') return text === '' ? [] : [{ text, hit: false }];
  const pieces: HighlightPiece[] = [];
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    const start = match.index ?? 0;
    if (match[0] === '') continue;
    if (start > last) pieces.push({ text: text.slice(last, start), hit: false });
    pieces.push({ text: match[0], hit: true });
    last = start + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last), hit: false });
  return pieces;
}

export const HighlightedText = memoLocalised(function HighlightedText({ text, query }: { text: string; query: string }) {
  return (
    <>
      {splitHighlights(text, query).map((piece, index) =>
        piece.hit ? (
          <mark key={index} className="search-highlight">
            {piece.text}
          </mark>
        ) : (
          <Fragment key={index}>{piece.text}</Fragment>
        ),
      )}
    </>
  );
});

export type SearchTargetKind =
  | 'title'
  | 'requirement'
  | 'response'
  | 'plan'
  | 'step'
  | 'queued'
  | 'message'
  | 'summary'
  | 'device'
  | 'directory';

export interface SearchTarget {
  kind: SearchTargetKind;
  roundID?: string;
  stepID?: string;
  attempt?: number;
  messageID?: string;
}

/** The id that transcript elements carry in `data-search-target`. */
export function searchTargetId(target: SearchTarget): string {
  return JSON.stringify([target.kind, target.roundID ?? '', target.stepID ?? '', target.attempt ?? 0, target.messageID ?? '']);
}
