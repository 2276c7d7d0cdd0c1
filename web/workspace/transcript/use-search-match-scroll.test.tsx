import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { HIT_OFFSET_PX, useSearchMatchScroll } from './use-search-match-scroll';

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
        match: { id, revision: 1, query: 'hit' },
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

  it("scrolls to a new query's first hit in the same element, and only when the hit or the query changes", () => {
    const id = JSON.stringify(['message', 'm1']);
    const transcript = transcriptWith(`<div data-search-target='${id}' tabindex="-1"><p><mark class="search-highlight">release</mark> notes</p></div>`);
    const mark = transcript.querySelector('mark')!;
    let markTop = 300;
    mark.getBoundingClientRect = () => ({ top: markTop }) as DOMRect;
    const refs = { transcript: { current: transcript }, followLatest: { current: true }, setShowReturn: () => {} };
    const input = (query: string) => ({ ...refs, match: { id, revision: 0, query }, findBarOpen: true });
    const hook = renderHook((props: ReturnType<typeof input>) => useSearchMatchScroll(props), { initialProps: input('release') });
    expect(transcript.scrollTop).toBe(300 - HIT_OFFSET_PX);

    // The longer query's first hit lies further down the same message.
    transcript.scrollTop = 0;
    markTop = 900;
    hook.rerender(input('notes'));
    expect(transcript.scrollTop).toBe(900 - HIT_OFFSET_PX);

    // A redraw with the same hit and query (a streamed delta) leaves the reader where they are.
    transcript.scrollTop = 40;
    hook.rerender(input('notes'));
    expect(transcript.scrollTop).toBe(40);
    hook.unmount();
    transcript.remove();
  });
});
