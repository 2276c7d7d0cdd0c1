import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { ReadingAnchor } from './ReadingAnchor';

// jsdom lays nothing out: the transcript is 500 px tall and scrolls 1,500 px; the read paragraph
// stands 100 px below the block's top plus whatever the block holds above it (`data-above` on the
// block's first child, in px), and moves with the scroll position.
const PARAGRAPH_TOP = 100;

function rect(top: number, height: number): DOMRect {
  return { top, bottom: top + height, height, left: 0, right: 600, width: 600, x: 0, y: top, toJSON: () => ({}) };
}

function laidOut(container: HTMLElement) {
  Object.defineProperties(container, {
    clientHeight: { value: 500 },
    clientWidth: { value: 600 },
    scrollHeight: { value: 2000 },
  });
  container.getBoundingClientRect = () => rect(0, 500);
  const above = () => Number(container.querySelector<HTMLElement>('[data-above]')?.dataset.above ?? 0);
  const place = (element: Element) => {
    if (element.matches('p')) return rect(PARAGRAPH_TOP + above() - container.scrollTop, 20);
    if (element.matches('.activity-reading-space-before, .activity-reading-space')) return rect(0, Number.parseFloat((element as HTMLElement).style.height) || 0);
    return rect(-container.scrollTop, 1000);
  };
  for (const element of container.querySelectorAll('*')) element.getBoundingClientRect = () => place(element);
}

function Transcript({ above, revision }: { above: number; revision: number }) {
  return (
    <div className="conversation-body">
      <ReadingAnchor navigationKey="planner">
        <section data-revision={revision}>
          <div data-above={above} />
          <p>the paragraph being read</p>
        </section>
      </ReadingAnchor>
    </div>
  );
}

const paragraphTop = (container: HTMLElement) => container.querySelector('p')!.getBoundingClientRect().top;

describe('the reading place of an open detail', () => {
  it.each([
    // What grows above the paragraph comes with the update itself.
    ['grows above it with an update', { unreported: 0, withUpdate: 132 }],
    // An inner part redrew on its own and the next update came before the size observer reported it.
    ['grew above it before the next update', { unreported: 132, withUpdate: 0 }],
    ['grew above it before an update that adds more', { unreported: 132, withUpdate: 40 }],
  ])('stays where it was on screen when what the detail shows %s', (_case, { unreported, withUpdate }) => {
    const view = render(<Transcript above={0} revision={0} />);
    const container = view.container.querySelector<HTMLElement>('.conversation-body')!;
    laidOut(container);
    view.rerender(<Transcript above={0} revision={1} />);
    expect(paragraphTop(container)).toBe(PARAGRAPH_TOP);

    container.querySelector<HTMLElement>('[data-above]')!.dataset.above = String(unreported);
    view.rerender(<Transcript above={unreported + withUpdate} revision={2} />);
    expect(paragraphTop(container)).toBe(PARAGRAPH_TOP);
    expect(container.scrollTop).toBe(unreported + withUpdate);
  });

  it('keeps the place a reader scrolled to since, however the detail grew meanwhile', () => {
    const view = render(<Transcript above={0} revision={0} />);
    const container = view.container.querySelector<HTMLElement>('.conversation-body')!;
    laidOut(container);
    view.rerender(<Transcript above={0} revision={1} />);

    container.scrollTop = 60;
    container.querySelector<HTMLElement>('[data-above]')!.dataset.above = '132';
    view.rerender(<Transcript above={132} revision={2} />);
    expect(container.scrollTop).toBe(60);
    expect(paragraphTop(container)).toBe(PARAGRAPH_TOP + 132 - 60);
  });
});
