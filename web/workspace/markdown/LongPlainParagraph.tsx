// A text drawn as it is, a piece a step: a long paragraph of plain text (it would find nothing to
// format), or a block drawn without its formatting. Each piece is a block of its own: appending to
// one paragraph would lay all of its text out again each step.
import { useMemo } from 'react';

import { HighlightedText } from '../search/highlights';
import { cutPlainText } from './text-steps';
import { useBriefHold } from './use-brief-hold';
import { useDrawingSteps } from './use-drawing-steps';

interface LongPlainParagraphProps {
  text: string;
  searchQuery: string;
  className?: string;
  pending?: boolean;
}

export function LongPlainParagraph({ text, searchQuery, className = 'markdown-long-paragraph', pending = false }: LongPlainParagraphProps) {
  const pieces = useMemo(() => cutPlainText(text), [text]);
  const lengths = useMemo(() => pieces.map((piece) => piece.length), [pieces]);
  const drawn = useDrawingSteps(lengths);
  const held = useBriefHold(pending);
  return (
    <p className={className} data-markdown-pending={pending || drawn < pieces.length ? '' : undefined} data-markdown-held={held ? '' : undefined}>
      {pieces.slice(0, drawn).map((piece, index) => (
        <span key={index}>
          <HighlightedText text={piece} query={searchQuery} />
        </span>
      ))}
    </p>
  );
}
