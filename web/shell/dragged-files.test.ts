import { describe, expect, it } from 'vitest';

import { hasDraggedFiles, isAddressOnlyFileDrag } from './dragged-files';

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
