import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useMarkdownDocument } from './use-markdown-document';

describe('a drawn text drawn by turns at two versions', () => {
  it('keeps its blocks when the stream\'s version follows one further on', () => {
    const reply = Array.from({ length: 330 }, (_, index) => `Paragraph ${index}.`).join('\n\n');
    const upTo = (paragraph: number, more = 0) => reply.slice(0, reply.indexOf(`Paragraph ${paragraph}.`) + more);
    const { result, rerender } = renderHook(({ text }) => useMarkdownDocument(text), { initialProps: { text: upTo(300) } });
    const drawn = result.current.blocks;
    // A reloaded snapshot ahead of the stream, drawn in a render then set aside; then the stream's
    // next versions, behind it, and the snapshot's again; then the stream past it.
    for (const text of [upTo(320), upTo(300, 4), upTo(320), upTo(300, 9), upTo(325)]) {
      rerender({ text });
      result.current.blocks.slice(0, 299).forEach((block, index) => expect(block).toBe(drawn[index]));
      expect(result.current.lineage).toBe(0);
    }
  });

  it('reads a text that is not a version of the one drawn anew, and goes on with that one', () => {
    const paragraphs = (word: string, count: number) => Array.from({ length: count }, (_, index) => `${word} ${index}.`).join('\n\n');
    const { result, rerender } = renderHook(({ text }) => useMarkdownDocument(text), { initialProps: { text: paragraphs('First', 100) } });
    rerender({ text: paragraphs('Second', 100) });
    expect(result.current.lineage).toBe(1);
    const drawn = result.current.blocks;
    rerender({ text: `${paragraphs('Second', 100)} more` });
    expect(result.current.lineage).toBe(1);
    result.current.blocks.slice(0, 98).forEach((block, index) => expect(block).toBe(drawn[index]));
    // The beginning of the text drawn is a version of it.
    rerender({ text: paragraphs('Second', 50) });
    expect(result.current.lineage).toBe(1);
  });
});
