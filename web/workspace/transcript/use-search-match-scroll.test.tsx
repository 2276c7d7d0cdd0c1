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

const hitBlock = '<p>text <mark class="search-highlight">hit</mark></p>';
const drawn = `<div class="message-markdown">${hitBlock}</div>`;

describe('useSearchMatchScroll', () => {
  it.each([
    ['a reply still drawn as plain text, before it takes its formatting', '<div class="message-markdown message-markdown-pending">text</div>', true],
    ['a reply whose blocks up to the hit are still being drawn', '<div class="message-markdown" aria-busy="true"><p>before</p></div>', true],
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
        match: { id, revision: 1 },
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
});
