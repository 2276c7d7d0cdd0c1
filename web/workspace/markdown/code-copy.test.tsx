// A code block's copy button: a long block is drawn in pieces and its text worked out only when
// copied, yet a block of nothing but white space still has its button disabled.
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { MarkdownMessage } from './MarkdownMessage';

const block = (lines: string[]) => `\`\`\`\n${lines.join('\n')}\n\`\`\``;
const spaces = Array.from({ length: 4_000 }, () => '    ');

describe("a long code block's copy button", () => {
  it.each([
    ['4,000 lines of spaces', true, block(spaces)],
    ['4,000 lines with one letter on the last', false, block([...spaces.slice(1), '   x'])],
  ])('%s: the button is disabled: %s', (_name, disabled, text) => {
    const { container } = render(<MarkdownMessage text={text} />);
    // Drawn in pieces: the first step holds only the first lines.
    expect(container.querySelectorAll('pre code > .markdown-code-lines').length).toBeGreaterThan(0);
    expect(container.querySelector('[data-markdown-pending]')).not.toBeNull();
    expect(screen.getByRole('button', { name: '复制代码' })).toHaveProperty('disabled', disabled);
  });
});
