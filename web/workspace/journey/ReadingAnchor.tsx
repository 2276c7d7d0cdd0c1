// Keeps what the user reads inside a growing activity block (a selection, the focused element or
// the first visible paragraph) at the same place on screen across each update, by moving the
// transcript's scroll position and, where the scroll range does not allow it, by two spacers.
import { type ReactNode, useLayoutEffect, useRef } from 'react';

import { selectedRange } from '../../shell/selected-range';

const EDGE = 8;
const STILL = 0.5;
const FALLBACK_ANCHORS = 'p, .trace-reasoning-body, pre, h3, summary, .activity-file-name';

interface Snapshot {
  container: HTMLElement;
  anchor: Range | Element;
  node: Node;
  top: number;
  /** The container's scroll position when `top` was read or last restored. */
  scrollTop: number;
  width: number;
  navigationKey: string;
}

const topOf = (anchor: Range | Element) => anchor.getBoundingClientRect().top;

function visibleIn(rect: DOMRect, box: DOMRect): boolean {
  return rect.height > 0 && rect.bottom > box.top + EDGE && rect.top < box.bottom - EDGE;
}

function takeSnapshot(block: HTMLElement, navigationKey: string): Snapshot | null {
  const container = block.closest<HTMLElement>('.conversation-body');
  if (!container || block.getBoundingClientRect().height === 0) return null;
  const box = container.getBoundingClientRect();
  const range = selectedRange(document);
  const selectionInBlock = range !== null && block.contains(range.commonAncestorContainer);
  if (range && !selectionInBlock && container.contains(range.commonAncestorContainer)) return null;
  if (container.dataset.activityFollow === 'true' && !selectionInBlock) return null;
  const base = { container, scrollTop: container.scrollTop, width: container.clientWidth, navigationKey };
  if (range && selectionInBlock && visibleIn(range.getBoundingClientRect(), box)) {
    const anchor = range.cloneRange();
    return { ...base, anchor, node: range.startContainer, top: topOf(anchor) };
  }
  const focused = document.activeElement;
  if (focused && focused !== block && block.contains(focused) && visibleIn(focused.getBoundingClientRect(), box)) {
    return { ...base, anchor: focused, node: focused, top: topOf(focused) };
  }
  for (const element of block.querySelectorAll(FALLBACK_ANCHORS)) {
    const rect = element.getBoundingClientRect();
    if (visibleIn(rect, box) && rect.top >= box.top - EDGE) return { ...base, anchor: element, node: element, top: rect.top };
  }
  return null;
}

/**
 * `active` is false while the block shows nothing to read (a closed detail): an update then
 * measures nothing, so a streamed reply elsewhere in the transcript costs no layout here.
 */
export function ReadingAnchor({ navigationKey, active = true, children }: { navigationKey: string; active?: boolean; children: ReactNode }) {
  const block = useRef<HTMLDivElement>(null);
  const before = useRef<HTMLDivElement>(null);
  const after = useRef<HTMLDivElement>(null);
  const snapshot = useRef<Snapshot | null>(null);
  const lastKey = useRef(navigationKey);
  const frame = useRef(0);
  const held = useRef<Snapshot | null>(null);

  const release = () => {
    if (before.current) before.current.style.height = '0px';
    if (after.current) after.current.style.height = '0px';
  };

  // Corrects the scroll so that the snapshot's anchor is back where it was on screen.
  const correct = (taken: Snapshot) => {
    const upper = before.current;
    const lower = after.current;
    const { container, anchor, node } = taken;
    if (!upper || !lower) return;
    if (!node.isConnected || !container.isConnected || lastKey.current !== taken.navigationKey || container.clientWidth !== taken.width) {
      held.current = null;
      release();
      return;
    }
    const rect = anchor.getBoundingClientRect();
    const upperHeight = upper.getBoundingClientRect().height;
    const lowerHeight = lower.getBoundingClientRect().height;
    if (rect.height === 0) return;
    const moved = rect.top - taken.top;
    if (Math.abs(moved) <= STILL && upperHeight === 0 && lowerHeight === 0) return;
    const needed = container.scrollTop + moved - upperHeight;
    const scroll = Math.max(needed, 0);
    const nextUpper = needed < 0 ? -needed : 0;
    if (Math.abs(nextUpper - upperHeight) > STILL) upper.style.height = `${nextUpper}px`;
    const overflow = container.scrollHeight > container.clientHeight;
    const first = container.firstElementChild;
    const padding = Number.parseFloat(getComputedStyle(container).paddingBottom) || 0;
    const contentHeight = overflow || !first ? container.scrollHeight : first.getBoundingClientRect().bottom - container.getBoundingClientRect().top + container.scrollTop + padding;
    const largest = contentHeight - container.clientHeight - lowerHeight;
    const nextLower = scroll - largest > STILL ? Math.ceil(scroll - largest) + 1 : 0;
    if (Math.abs(nextLower - lowerHeight) > STILL) lower.style.height = `${nextLower}px`;
    container.scrollTop = scroll;
    taken.scrollTop = container.scrollTop;
  };

  // Before the update: React gives no hook before the commit, so the snapshot is taken during
  // render, where the DOM still shows the previous state. That state may hold a change the size
  // observer has not reported yet (it reports with the next frame, and on a busy page another
  // update can come first): it is corrected before the place is read again, or the slip would
  // become the new place. A reader who scrolled since keeps the new place.
  const pending = held.current;
  if (active && lastKey.current === navigationKey && block.current) {
    if (pending && pending.container.scrollTop === pending.scrollTop) correct(pending);
    snapshot.current = takeSnapshot(block.current, navigationKey);
  } else snapshot.current = null;

  useLayoutEffect(() => {
    cancelAnimationFrame(frame.current);
    const keyChanged = lastKey.current !== navigationKey;
    lastKey.current = navigationKey;
    if (keyChanged) {
      held.current = null;
      release();
    }
    const taken = snapshot.current;
    snapshot.current = null;
    if (!taken) {
      held.current = null;
      const container = block.current?.closest<HTMLElement>('.conversation-body');
      if (container?.dataset.activityFollow === 'true') release();
      return;
    }
    held.current = taken;
    correct(taken);
    frame.current = requestAnimationFrame(() => correct(taken));
    return () => cancelAnimationFrame(frame.current);
  });

  // Parts of the block also change size on their own (a section that loads, a highlighted code
  // block), and so does what stands above it (the activity line steps through its phases on its
  // own clock, often after the frame that corrected the update); the last reading place is kept
  // through those changes as well.
  useLayoutEffect(() => {
    const element = block.current;
    if (!element || typeof ResizeObserver !== 'function') return undefined;
    const observer = new ResizeObserver(() => {
      if (held.current) correct(held.current);
    });
    for (const child of element.children) observer.observe(child);
    for (let above = element.previousElementSibling; above; above = above.previousElementSibling) observer.observe(above);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    const container = block.current?.closest<HTMLElement>('.conversation-body');
    if (!container) return undefined;
    const follow = () => {
      held.current = null;
      release();
    };
    // The user's own scrolling moves the reading place; what was kept no longer holds.
    const moved = () => {
      held.current = null;
    };
    const userScrolls = ['wheel', 'touchstart', 'keydown'] as const;
    container.addEventListener('activity-follow-latest', follow);
    for (const name of userScrolls) container.addEventListener(name, moved, { passive: true });
    return () => {
      container.removeEventListener('activity-follow-latest', follow);
      for (const name of userScrolls) container.removeEventListener(name, moved);
    };
  }, []);

  return (
    <div ref={block} className="activity-reading-anchor">
      <div ref={before} className="activity-reading-space-before" aria-hidden="true" style={{ height: 0 }} />
      {children}
      <div ref={after} className="activity-reading-space" aria-hidden="true" style={{ height: 0 }} />
    </div>
  );
}
