import { act, render, renderHook } from '@testing-library/react';
import { useRef } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { outsideAct } from '../../shell/test-support/outside-act';
import { useOpenActivityLine } from '../journey/open-activity';
import { useSearchMatchScroll } from './use-search-match-scroll';
import { useTranscriptFollow } from './use-transcript-follow';

/** An activity line, its detail open or closed. */
function ActivityLine({ open }: { open: boolean }) {
  const line = useRef<HTMLElement>(null);
  useOpenActivityLine(line, open);
  return <section ref={line} />;
}

// A transcript of fixed height whose content height the test sets, with the size observers the
// hook makes kept by the element they watch.
function fakeTranscript() {
  const element = document.createElement('section');
  const content = document.createElement('div');
  element.append(content);
  document.body.append(element);
  let height = 2_000;
  let top = 0;
  Object.defineProperties(element, {
    clientHeight: { get: () => 500 },
    scrollHeight: { get: () => height },
    scrollTop: { get: () => top, set: (value: number) => (top = Math.max(0, Math.min(value, height - 500))) },
  });
  const observers = new Map<Element, () => void>();
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(private readonly callback: () => void) {}
      observe(target: Element) {
        observers.set(target, this.callback);
      }
      disconnect() {
        for (const [target, callback] of observers) if (callback === this.callback) observers.delete(target);
      }
    },
  );
  return {
    element,
    content,
    distanceFromBottom: () => height - top - 500,
    /** The browser moves the view, as scroll anchoring does when content above grows. */
    scrollBy(by: number) {
      top += by;
      element.dispatchEvent(new Event('scroll'));
    },
    /** The content grows after its render, as a reply's formatting does. */
    grow(by: number) {
      height += by;
      observers.get(content)?.();
    },
    /**
     * A frame after the content grew in a task of its own: the scroll event of an earlier move is
     * dispatched first, the size observers run after it.
     */
    frameAfterGrowth(by: number) {
      height += by;
      element.dispatchEvent(new Event('scroll'));
      observers.get(content)?.();
    },
  };
}

describe('useTranscriptFollow', () => {
  let transcript: ReturnType<typeof fakeTranscript>;
  beforeEach(() => {
    transcript = fakeTranscript();
  });
  afterEach(() => {
    transcript.element.remove();
    vi.unstubAllGlobals();
  });

  const follow = (workflow: boolean, fromTop = false) => {
    const element = { current: transcript.element };
    const content = { current: transcript.content };
    return renderHook(
      ({ messages }: { messages: number }) =>
        useTranscriptFollow({
          transcript: element,
          content,
          placeKey: 'chat\nlocal:1',
          contentKey: [messages],
          fromTop,
          workflow,
          searchActive: false,
          clearSearchMatch: () => {},
          sent: 0,
        }),
      { initialProps: { messages: 1 } },
    );
  };

  it('follows a new reply that grows after its render, until the reader acts', () => {
    const { result, rerender } = follow(false);
    expect(transcript.distanceFromBottom()).toBe(0);

    rerender({ messages: 2 });
    act(() => transcript.grow(4_000));
    expect(transcript.distanceFromBottom()).toBe(0);
    expect(result.current.showReturn).toBe(false);

    // Content above grew and the browser held the view on it, short of the new bottom.
    act(() => {
      transcript.grow(1_500);
      transcript.scrollBy(-1_350);
    });
    expect(transcript.distanceFromBottom()).toBe(0);
    expect(result.current.showReturn).toBe(false);

    // Opening a detail grows the content too, but the reader keeps their place.
    act(() => {
      transcript.element.dispatchEvent(new Event('toggle'));
      transcript.grow(300);
    });
    expect(transcript.distanceFromBottom()).toBe(300);
  });

  it('leaves a reader who scrolled up where they are while the reply settles', () => {
    const { result, rerender } = follow(false);
    rerender({ messages: 2 });
    act(() => {
      transcript.element.dispatchEvent(new Event('wheel'));
      transcript.scrollBy(-400);
      transcript.grow(600);
    });
    expect(transcript.distanceFromBottom()).toBe(1_000);
    expect(result.current.showReturn).toBe(true);
  });

  it('keeps following after "回到最新消息" when its own scroll event comes in a frame the content grew in', () => {
    const { result, rerender } = follow(false);
    rerender({ messages: 2 });
    act(() => {
      transcript.element.dispatchEvent(new Event('wheel'));
      transcript.scrollBy(-400);
    });
    expect(result.current.showReturn).toBe(true);

    act(() => result.current.returnToLatest());
    act(() => transcript.frameAfterGrowth(150));
    expect(transcript.distanceFromBottom()).toBe(0);
    expect(result.current.showReturn).toBe(false);
    act(() => transcript.grow(150));
    expect(transcript.distanceFromBottom()).toBe(0);
  });

  it('leaves the growth of a workflow to its own views unless the activity is followed', () => {
    const { result, rerender } = follow(true);
    rerender({ messages: 2 });
    act(() => transcript.grow(400));
    expect(transcript.distanceFromBottom()).toBe(400);

    act(() => result.current.returnToLatest());
    act(() => transcript.grow(400));
    expect(transcript.distanceFromBottom()).toBe(0);
  });

  it('keeps the place of a reader who opened an activity line in the transcript, unless the activity is followed', () => {
    const { result, rerender } = follow(false);
    rerender({ messages: 2 });
    const inside = render(<ActivityLine open={false} />, { container: transcript.content });
    const elsewhere = render(<ActivityLine open />);
    act(() => transcript.grow(400));
    expect(transcript.distanceFromBottom()).toBe(0);

    inside.rerender(<ActivityLine open />);
    act(() => transcript.grow(400));
    expect(transcript.distanceFromBottom()).toBe(400);
    expect(result.current.showReturn).toBe(true);

    act(() => result.current.returnToLatest());
    act(() => transcript.grow(400));
    expect(transcript.distanceFromBottom()).toBe(0);

    // Once the reader leaves the activity, the open line holds the view again; gone with its
    // conversation, it no longer does.
    act(() => transcript.element.dispatchEvent(new WheelEvent('wheel', { deltaY: -10 })));
    act(() => transcript.scrollBy(-50));
    expect(result.current.showReturn).toBe(true);
    inside.unmount();
    act(() => transcript.scrollBy(-10));
    expect(result.current.showReturn).toBe(false);
    elsewhere.unmount();
  });

  it('opens an empty workflow at its top, but takes a reader who asked to follow the activity to the newest', () => {
    const { result, rerender } = follow(true, true);
    expect(transcript.element.scrollTop).toBe(0);
    act(() => result.current.returnToLatest());
    rerender({ messages: 2 });
    expect(transcript.distanceFromBottom()).toBe(0);
  });

  describe('outside act, as in the page', () => {
    outsideAct();

    it("opens a place without the last one's return button, and shows its own in a render after the commit that draws it", async () => {
      const renders: { place: string; shown: boolean }[] = [];
      const element = { current: transcript.element };
      const content = { current: transcript.content };
      function Transcript({ place, searching }: { place: string; searching: boolean }) {
        const { showReturn } = useTranscriptFollow({
          transcript: element,
          content,
          placeKey: place,
          contentKey: [place],
          fromTop: false,
          workflow: false,
          searchActive: searching,
          clearSearchMatch: () => {},
          sent: 0,
        });
        renders.push({ place, shown: showReturn });
        return null;
      }
      const root = createRoot(document.createElement('div'));
      flushSync(() => root.render(<Transcript place="a" searching={false} />));
      transcript.element.dispatchEvent(new Event('wheel'));
      transcript.scrollBy(-400);
      await vi.waitFor(() => expect(renders.at(-1)).toEqual({ place: 'a', shown: true }));

      // Another conversation, opened at its newest content.
      renders.length = 0;
      flushSync(() => root.render(<Transcript place="b" searching={false} />));
      await new Promise((settled) => setTimeout(settled, 20));
      expect(transcript.distanceFromBottom()).toBe(0);
      expect(renders.filter((render) => render.shown)).toEqual([]);

      // A search hit far from the newest content: the commit that draws it is not followed by
      // another render in its own task, which would hold back the frame that shows it.
      renders.length = 0;
      transcript.element.scrollTop = 0;
      flushSync(() => root.render(<Transcript place="c" searching />));
      expect(renders).toEqual([{ place: 'c', shown: false }]);
      await vi.waitFor(() => expect(renders.at(-1)).toEqual({ place: 'c', shown: true }));
      root.unmount();
    });

    it('shows the return button for a search hit placed in the commit that draws it in a render of its own', async () => {
      const id = JSON.stringify(['message', 'm1']);
      transcript.content.innerHTML = `<div data-search-target='${id}' tabindex="-1"><p><mark class="search-highlight">hit</mark></p></div>`;
      const element = { current: transcript.element };
      const renders: boolean[] = [];
      function Transcript() {
        const follow = useTranscriptFollow({
          transcript: element,
          content: { current: transcript.content },
          placeKey: 'a',
          contentKey: [],
          fromTop: false,
          workflow: false,
          searchActive: true,
          clearSearchMatch: () => {},
          sent: 0,
        });
        useSearchMatchScroll({ transcript: element, match: { id, revision: 1, query: 'hit' }, findBarOpen: true, followLatest: follow.followLatest, setShowReturn: follow.setShowReturn });
        renders.push(follow.showReturn);
        return null;
      }
      const root = createRoot(document.createElement('div'));
      flushSync(() => root.render(<Transcript />));
      expect(transcript.element.querySelector('.search-current')).not.toBeNull();
      expect(renders).toEqual([false]);
      await vi.waitFor(() => expect(renders.at(-1)).toBe(true));
      root.unmount();
    });
  });
});
