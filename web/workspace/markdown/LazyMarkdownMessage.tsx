// The markdown renderer (parser, tree tools and the GitHub extensions) is the largest part of the
// page's script, and the first screen (no conversation open) draws no markdown: it loads with the
// first reply drawn or the page's idle prefetch. Until then a reply shows as its plain text in the
// same block, held out of sight for a moment as a block waiting for its tree is, and takes its
// formatting when the renderer is here; the block says it is busy until then. The text is cut in
// pieces, each laid out only near the view, so a long reply costs no more than what is seen.
import { useMemo } from 'react';

import { lazyView } from '../../shell/lazy-view';
import type { MarkdownMessageProps } from './MarkdownMessage';
import { cutPlainText, estimatedLines } from './text-steps';
import { useBriefHold } from './use-brief-hold';

function TextBeforeRenderer({ text }: { text: string }) {
  const held = useBriefHold(true);
  const pieces = useMemo(() => cutPlainText(text), [text]);
  return (
    <div className="message-markdown message-markdown-pending" aria-busy="true" data-markdown-held={held ? '' : undefined}>
      {pieces.map((piece, index) => (
        <span key={index} style={{ display: 'block', contentVisibility: 'auto', containIntrinsicSize: `auto ${estimatedLines([piece]) * 1.6}em` }}>
          {piece}
        </span>
      ))}
    </div>
  );
}

export const MarkdownMessage = lazyView<MarkdownMessageProps>(
  () => import('./MarkdownMessage').then((module) => module.MarkdownMessage),
  ({ text }) => <TextBeforeRenderer text={text} />,
);
