import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { MarkdownMessage } from './MarkdownMessage';

// A drawing step that fails on a block it meets, as a walk that overflows the stack would.
vi.mock('./search-hits-plugin', () => ({
  searchHitsPlugin: () => () => {
    throw new RangeError('Maximum call stack size exceeded');
  },
}));

describe('MarkdownMessage with a block that fails to draw', () => {
  it('draws the text of that block from its tree, with the search marks: no source marks, no raw HTML, links as their text, images as their labels', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { container } = render(<MarkdownMessage text={'**First** <b>block</b> [site](https://example.org) ![chart](c.png)\n\nsecond block'} searchQuery="block" />);
    const blocks = [...container.querySelectorAll('.markdown-plain')].map((block) => block.textContent?.trim());
    expect(blocks).toEqual(['First block site chart', 'second block']);
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['block', 'block']);
    vi.restoreAllMocks();
  });
});
