// A block nested deeper than the page draws is still drawn from its tree: what lies below the depth
// limit becomes its text, raw HTML stays out, and links and images keep their rules.
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { MarkdownMessage } from './MarkdownMessage';
import { markdownTree } from './markdown-tree';
import { measureTree, TREE_DEPTH_LIMIT } from './tree-depth';

const deepQuote = `${'>'.repeat(300)} a <b>bold</b> z`;
const deepList = `${'- '.repeat(300)}[link](https://example.org) and ![chart](https://example.org/c.png) or ![](d.png)`;

describe('a block nested deeper than the page draws', () => {
  it.each([
    ['a quote 300 deep', deepQuote],
    ['a list 300 deep', deepList],
  ])('%s is a tree within the limit', (_shape, text) => {
    expect(measureTree(markdownTree(text)).depth).toBeLessThanOrEqual(TREE_DEPTH_LIMIT);
  });

  it('draws a deep quote holding raw HTML from its tree: no HTML shown, no quote marks', () => {
    const { container } = render(<MarkdownMessage text={deepQuote} searchQuery="bold" />);
    expect(container.querySelector('.markdown-plain')).toBeNull();
    expect(container.querySelector('b')).toBeNull();
    expect(container.textContent).not.toContain('<b>');
    expect(container.textContent).not.toContain('>');
    expect(container.textContent?.replace(/\s+/g, ' ').trim()).toBe('a bold z');
    expect(container.querySelectorAll('blockquote').length).toBeGreaterThan(200);
    expect([...container.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['bold']);
  });

  it('draws a deep list with its link by the link rule and its images as their labels', () => {
    const { container } = render(<MarkdownMessage text={deepList} />);
    expect(container.querySelector('.markdown-plain')).toBeNull();
    const link = container.querySelector('a');
    expect(link?.getAttribute('href')).toBe('https://example.org');
    expect(link?.getAttribute('rel')).toBe('noopener noreferrer');
    expect(link?.textContent).toBe('link');
    expect(container.querySelector('img')).toBeNull();
    expect([...container.querySelectorAll('.markdown-image-label')].map((label) => label.textContent)).toEqual(['chart', '图片']);
    expect(container.textContent).not.toMatch(/\]\(|!\[|- -/);
  });

  it('draws a link below the limit as its text in compact mode, and one to another scheme as its text', () => {
    const { container } = render(<MarkdownMessage compact text={deepList} />);
    expect(container.querySelector('a')).toBeNull();
    expect(container.textContent).toContain('link');
    const other = render(<MarkdownMessage text={`${'- '.repeat(300)}[run](javascript:alert(1))`} />);
    expect(other.container.querySelector('a')).toBeNull();
    expect(other.container.textContent?.trim()).toBe('run');
  });
});
