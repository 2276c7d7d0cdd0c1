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

const hitBlock = '<p>text <mark class="search-highlight">hit</mark></p>';
const drawn = `<div class="message-markdown">${hitBlock}</div>`;

describe('useSearchMatchScroll', () => {
  it.each([
    ['a reply still drawn as plain text, before it takes its formatting', '<div class="message-markdown message-markdown-pending">text</div>', true],
    ['a long reply whose part holding the hit is not drawn yet', '<div class="message-markdown markdown-long"><div class="markdown-group"><p>before</p></div><div class="markdown-group" data-markdown-pending aria-busy="true"></div></div>', true],
    ['a reply with a block before the hit still waiting for its tree', `<div class="message-markdown"><p data-markdown-pending>**a**</p>${hitBlock}</div>`, true],
    ['a reply whose hit is in a block still waiting for its tree', '<div class="message-markdown"><p data-markdown-pending>text <mark class="search-highlight">hit</mark></p></div>', true],
    ['a reply still drawing only after the hit', `<div class="message-markdown" aria-busy="true">${hitBlock}<p data-markdown-pending>**b**</p></div>`, false],
  ])('places the hit of %s once it is drawn', async (_case, first, waits) => {
    const id = JSON.stringify(['message', 'm1']);
    const transcript = transcriptWith(`<div data-search-target='${id}' tabindex="-1">${first}</div>`);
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
    expect(target.classList.contains('search-current')).toBe(!waits);

    target.innerHTML = drawn;
    await waitFor(() => expect(target.classList.contains('search-current')).toBe(true));
    transcript.remove();
  });

  it.each([
    ['places the hit again while what lies above it takes its height', 'nothing', 500 - HIT_OFFSET_PX],
    // Scroll anchoring moves the view by the height to the nearest pixel: the hit sits one pixel off.
    ['places the hit again after the browser moved the view to keep what is in view', 'anchoring', 500 - HIT_OFFSET_PX],
    ['leaves the reader where they scrolled', 'wheel', 40],
    ['leaves the view where a press elsewhere in the window took it', 'press', 40],
  ])('%s', async (_case, move, settled) => {
    const id = JSON.stringify(['message', 'm1']);
    const transcript = transcriptWith(`<div data-search-target='${id}' tabindex="-1"><p><mark class="search-highlight">hit</mark></p></div>`);
    // The hit lies `above` pixels below the transcript's top, less what is scrolled.
    let above = 300;
    transcript.querySelector('mark')!.getBoundingClientRect = () => ({ top: above - transcript.scrollTop }) as DOMRect;
    const hook = renderHook(() =>
      useSearchMatchScroll({ transcript: { current: transcript }, match: { id, revision: 1, query: 'hit' }, findBarOpen: true, followLatest: { current: true }, setShowReturn: () => {} }),
    );
    expect(transcript.scrollTop).toBe(300 - HIT_OFFSET_PX);
    // A part above the hit is laid out and grows by 200 pixels.
    above = 500;
    if (move === 'anchoring') transcript.scrollTop += 199;
    if (move === 'wheel') transcript.dispatchEvent(new WheelEvent('wheel', { deltaY: -120 }));
    if (move === 'press') document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    if (move === 'wheel' || move === 'press') transcript.scrollTop = 40;
    await nextFrames(8);
    expect(transcript.scrollTop).toBe(settled);
    hook.unmount();
    transcript.remove();
  });

  it('keeps the hit in place while a message above it is still drawing', async () => {
    const id = JSON.stringify(['message', 'm1']);
    const transcript = transcriptWith(
      `<div class="message-markdown message-markdown-pending">earlier</div><div data-search-target='${id}' tabindex="-1"><p><mark class="search-highlight">hit</mark></p></div>`,
    );
    let above = 300;
    transcript.querySelector('mark')!.getBoundingClientRect = () => ({ top: above - transcript.scrollTop }) as DOMRect;
    const hook = renderHook(() =>
      useSearchMatchScroll({ transcript: { current: transcript }, match: { id, revision: 1, query: 'hit' }, findBarOpen: true, followLatest: { current: true }, setShowReturn: () => {} }),
    );
    await nextFrames(8);
    expect(transcript.scrollTop).toBe(300 - HIT_OFFSET_PX);
    // The earlier message is drawn and takes less room than it held.
    transcript.firstElementChild!.classList.remove('message-markdown-pending');
    above = 120;
    await nextFrames(8);
    expect(transcript.scrollTop).toBe(120 - HIT_OFFSET_PX);
    hook.unmount();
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
