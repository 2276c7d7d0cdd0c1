// A streamed reply: each delta costs the page what it added. Its earlier groups are the same groups
// with the same blocks, so they are not drawn again, whatever the reply holds.
import { act, render } from '@testing-library/react';
import { memo, type NamedExoticComponent } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { BlockGroupProps } from './BlockGroup';
import { MarkdownBlock, MarkdownMessage } from './MarkdownMessage';
import { withoutGroups } from './test-support/without-groups';

// Each render of a group, by the index of its first block.
const renders = vi.hoisted(() => [] as number[]);
vi.mock('./BlockGroup', async (original) => {
  const real = await original<typeof import('./BlockGroup')>();
  const group = real.BlockGroup as NamedExoticComponent<BlockGroupProps> & { type: (props: BlockGroupProps) => React.ReactNode; compare: (a: BlockGroupProps, b: BlockGroupProps) => boolean };
  return {
    ...real,
    BlockGroup: memo(function CountedGroup(props: BlockGroupProps) {
      renders.push(props.first);
      return group.type(props);
    }, group.compare),
  };
});

async function everyTask() {
  while (vi.getTimerCount() > 0) {
    await act(async () => {
      await vi.advanceTimersToNextTimerAsync();
    });
  }
}

describe('a streamed reply', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Long enough for several groups, and holding what reaches across blocks: a comment first, links
  // and footnotes used throughout and defined before the part still streaming.
  const reply = [
    '<!-- notes\n\nkept out of sight -->',
    ...Array.from({ length: 700 }, (_, index) => `Paragraph ${index} holds a few words of the reply${index % 50 === 0 ? ', as noted[^1] in [the notes][notes]' : ''}, and some more to make it long.`),
    '[notes]: https://example.com/notes',
    '[^1]: The note.',
    'The part still streaming',
  ].join('\n\n');

  it('draws none of its earlier groups again across 50 deltas, and draws as one parse of its text', async () => {
    const { container, rerender } = render(<MarkdownMessage text={reply} />);
    await everyTask();
    const groups = container.querySelectorAll('.markdown-group').length;
    expect(groups).toBeGreaterThan(3);
    renders.length = 0;
    let text = reply;
    for (let delta = 0; delta < 50; delta += 1) {
      text += delta % 10 === 9 ? `\n\nA new paragraph ${delta} citing[^1]` : ` word${delta}`;
      rerender(<MarkdownMessage text={text} />);
      await everyTask();
    }
    const lastGroup = Math.max(...renders);
    expect(renders.filter((first) => first !== lastGroup)).toEqual([]);
    expect(renders.length).toBeGreaterThanOrEqual(50);
    expect(container.querySelectorAll('.markdown-group').length).toBe(groups);
    expect([...container.querySelectorAll('sup')].filter((call) => !call.closest('section'))).toHaveLength(19);
    expect(container.querySelector('section[data-footnotes] li')?.textContent).toContain('The note.');
    const whole = render(
      <div className="message-markdown">
        <MarkdownBlock source={text} searchQuery="" compact={false} language="zh-CN" />
      </div>,
    );
    await everyTask();
    expect(withoutGroups(container.innerHTML)).toBe(whole.container.innerHTML);
  });
});
