import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { hasDraggedFiles, isAddressOnlyFileDrag, useInPageDrag } from './dragged-files';

describe('what a drag carries', () => {
  it.each([
    ['files as browsers hand them over', ['Files'], true, false],
    ['files from a file manager in this WebKit', ['text/uri-list', 'text/html'], false, true],
    ['the same in another order', ['text/html', 'text/uri-list'], false, true],
    ['a link dragged from a browser', ['text/uri-list', 'text/html', 'text/plain'], false, false],
    ['files that also carry their addresses', ['Files', 'text/uri-list', 'text/html'], true, false],
    ['an address alone', ['text/uri-list'], false, false],
    ['markup alone', ['text/html'], false, false],
    ['selected text', ['text/plain'], false, false],
    ['nothing', [], false, false],
  ])('%s', (_case, types, files, addresses) => {
    expect([hasDraggedFiles({ types }), isAddressOnlyFileDrag({ types })]).toEqual([files, addresses]);
  });

  it('tells nothing from a missing transfer', () => {
    expect([hasDraggedFiles(null), isAddressOnlyFileDrag(undefined)]).toEqual([false, false]);
  });
});

describe('a drag that began in the page', () => {
  afterEach(() => document.body.replaceChildren());

  const fire = (target: EventTarget, type: string) => target.dispatchEvent(new Event(type, { bubbles: true }));
  const dragALink = () => {
    const hook = renderHook(() => useInPageDrag());
    const link = document.body.appendChild(document.createElement('a'));
    link.href = 'https://example.com/report';
    fire(link, 'dragstart');
    return { inPage: hook.result.current, link };
  };

  it('counts from its dragstart until it ends', () => {
    const { inPage, link } = dragALink();
    expect(inPage.current).toBe(true);
    fire(link, 'dragend');
    expect(inPage.current).toBe(false);
  });

  it.each([
    ['its source left the document', ({ link }: { link: HTMLElement }) => link.remove()],
    ['the next pointer press', () => fire(document.body, 'pointerdown')],
    ['the next pointer move', () => fire(document.body, 'pointermove')],
    ['a drop anywhere, once handled', () => fire(document.body, 'drop')],
  ])('is over after %s, without a dragend', (_case, end) => {
    const dragged = dragALink();
    end(dragged);
    expect(dragged.inPage.current).toBe(false);
  });

  it('still answers for its own drop while the drop is being handled', () => {
    const { inPage } = dragALink();
    const seen: boolean[] = [];
    const listener = () => seen.push(inPage.current);
    window.addEventListener('drop', listener);
    fire(document.body, 'drop');
    window.removeEventListener('drop', listener);
    expect([seen, inPage.current]).toEqual([[true], false]);
  });
});
