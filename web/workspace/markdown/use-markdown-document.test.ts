import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useMarkdownDocument } from './use-markdown-document';

describe('a drawn text drawn by turns at two versions', () => {
  it('keeps its blocks when the stream\'s version follows one further on', () => {
    const paragraphs = (count: number, tail = '') => `${Array.from({ length: count }, (_, index) => `Paragraph ${index}.`).join('\n\n')}${tail}`;
    const { result, rerender } = renderHook(({ text }) => useMarkdownDocument(text), { initialProps: { text: paragraphs(300) } });
    const drawn = result.current.blocks;
    // A reloaded snapshot ahead of the stream, drawn in a render then set aside; then the stream's
    // next versions, and the snapshot's again.
    for (const text of [paragraphs(320), paragraphs(300, ' one'), paragraphs(320), paragraphs(300, ' one two')]) {
      rerender({ text });
      result.current.blocks.slice(0, 299).forEach((block, index) => expect(block).toBe(drawn[index]));
    }
  });
});
