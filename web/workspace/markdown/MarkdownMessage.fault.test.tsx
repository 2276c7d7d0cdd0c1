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
  it('falls back to the text of that block, with the search marks', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { container } = render(<MarkdownMessage text={'**First** block\n\nsecond block'} searchQuery="block" />);
    expect(container.querySelectorAll('.markdown-plain')).toHaveLength(2);
    expect([...container.querySelectorAll('.markdown-plain')].map((block) => block.textContent?.trim())).toEqual(['**First** block', 'second block']);
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['block', 'block']);
    vi.restoreAllMocks();
  });
});
