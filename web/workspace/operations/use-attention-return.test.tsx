import { act, render } from '@testing-library/react';
import { useRef } from 'react';
import { describe, expect, it } from 'vitest';

import { type AttentionReturn, useAttentionReturn } from './use-attention-return';
import type { WorkspaceView } from '../view/workspace-view';

// The settings viewport as the workspace draws it: the attention view's filters and cards, or
// another view's content (a different element, so the offset is lost meanwhile).
function Viewport({ view, hasSnapshot, expose }: { view: WorkspaceView; hasSnapshot: boolean; expose: (handle: AttentionReturn) => void }) {
  const viewport = useRef<HTMLDivElement>(null);
  expose(useAttentionReturn(view, hasSnapshot, viewport));
  return (
    <div ref={viewport} data-testid="viewport">
      {view === 'attention' ? (
        <section key="attention">
          <div className="attention-filters">
            <button type="button" aria-pressed="false">all</button>
            <button type="button" aria-pressed="true">approvals</button>
          </div>
          <article tabIndex={-1} data-attention-key="approval:1">one</article>
          <article tabIndex={-1} data-attention-key="approval:2">two</article>
        </section>
      ) : (
        <section key="other">chat</section>
      )}
    </div>
  );
}

describe('coming back to the attention view', () => {
  it.each([
    ['the item the conversation was opened from', 'approval:2', 'two'],
    ['the pressed filter when that item is gone', 'approval:9', 'approvals'],
    ['the pressed filter when no item was named', undefined, 'approvals'],
  ])('restores the offset and focuses %s once the snapshot is there', (_name, itemKey, focused) => {
    let handle!: AttentionReturn;
    const expose = (value: AttentionReturn) => (handle = value);
    const view = render(<Viewport view="attention" hasSnapshot expose={expose} />);
    const viewport = view.getByTestId('viewport');
    act(() => handle.rememberScroll(240));
    act(() => handle.rememberItem(itemKey));
    view.rerender(<Viewport view="chat" hasSnapshot expose={expose} />);
    viewport.scrollTop = 0;

    act(() => handle.markReturn());
    view.rerender(<Viewport view="attention" hasSnapshot={false} expose={expose} />);
    expect(viewport.scrollTop).toBe(0);
    view.rerender(<Viewport view="attention" hasSnapshot expose={expose} />);
    expect(viewport.scrollTop).toBe(240);
    expect(document.activeElement?.textContent).toBe(focused);

    // The mark is spent: later renders leave the offset alone.
    viewport.scrollTop = 30;
    view.rerender(<Viewport view="attention" hasSnapshot={false} expose={expose} />);
    view.rerender(<Viewport view="attention" hasSnapshot expose={expose} />);
    expect(viewport.scrollTop).toBe(30);
  });

  it('leaves the offset alone when the view is opened without returning', () => {
    let handle!: AttentionReturn;
    const expose = (value: AttentionReturn) => (handle = value);
    const view = render(<Viewport view="chat" hasSnapshot expose={expose} />);
    act(() => handle.rememberScroll(240));
    view.rerender(<Viewport view="attention" hasSnapshot expose={expose} />);
    expect(view.getByTestId('viewport').scrollTop).toBe(0);
  });
});
