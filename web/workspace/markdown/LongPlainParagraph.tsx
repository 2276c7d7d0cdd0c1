// A long paragraph of plain text, drawn without the parser (it would find nothing to format) and a
// piece a step. Each piece is a block of its own: appending to one paragraph would lay all of its
// text out again each step.
import { useMemo } from 'react';

import { HighlightedText } from '../search/highlights';
import { cutPlainText } from './text-steps';
import { useDrawingSteps } from './use-drawing-steps';

export function LongPlainParagraph({ text, searchQuery }: { text: string; searchQuery: string }) {
  const pieces = useMemo(() => cutPlainText(text), [text]);
  const lengths = useMemo(() => pieces.map((piece) => piece.length), [pieces]);
  const drawn = useDrawingSteps(lengths);
  return (
    <p className="markdown-long-paragraph">
      {pieces.slice(0, drawn).map((piece, index) => (
        <span key={index}>
          <HighlightedText text={piece} query={searchQuery} />
        </span>
      ))}
    </p>
  );
}
