import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useSearchMatchScroll } from './use-search-match-scroll';

function transcriptWith(html: string): HTMLElement {
  const transcript = document.createElement('div');
  transcript.innerHTML = html;
  document.body.append(transcript);
  return transcript;
}

const nextFrames = (count: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });

describe('useSearchMatchScroll', () => {
  it('waits for a reply still drawn as plain text to take its formatting before placing the hit', async () => {
    const id = JSON.stringify(['message', 'm1']);
    const transcript = transcriptWith(`<div data-search-target='${id}' tabindex="-1"><div class="message-markdown message-markdown-pending">text</div></div>`);
    const target = transcript.firstElementChild as HTMLElement;
    renderHook(() =>
      useSearchMatchScroll({
        transcript: { current: transcript },
        match: { id, revision: 1 },
        findBarOpen: false,
        followLatest: { current: true },
        setShowReturn: () => {},
      }),
    );
    await nextFrames(8);
    expect(target.classList.contains('search-current')).toBe(false);

    target.innerHTML = '<div class="message-markdown"><p>text <mark class="search-highlight">hit</mark></p></div>';
    await waitFor(() => expect(target.classList.contains('search-current')).toBe(true));
    transcript.remove();
  });
});
