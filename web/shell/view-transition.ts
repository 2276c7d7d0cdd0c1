// Layout changes run as a named view transition where the browser has them; the name sits on the
// root's `data-view-transition` for the stylesheet's transition groups while it runs.
import { flushSync } from 'react-dom';

export function prefersReducedMotion(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

type TransitionDocument = Document & { startViewTransition?: (update: () => void) => { finished: Promise<unknown> } };

const atOnce = (update: () => void) => update();

/**
 * Runs `update` as the view transition `name`; where none runs (no view transitions, reduced
 * motion, or it failed to start) `unanimated` runs it, at once unless told otherwise.
 */
export function runViewTransition(update: () => void, name = 'layout', unanimated: (update: () => void) => void = atOnce): void {
  const doc = document as TransitionDocument;
  if (typeof doc.startViewTransition !== 'function' || prefersReducedMotion()) {
    unanimated(update);
    return;
  }
  const root = doc.documentElement;
  const release = () => {
    if (root.getAttribute('data-view-transition') === name) root.removeAttribute('data-view-transition');
  };
  root.setAttribute('data-view-transition', name);
  try {
    const transition = doc.startViewTransition.call(doc, () => flushSync(update));
    transition.finished.then(release, release);
  } catch {
    release();
    unanimated(update);
  }
}

/** Plays a short entrance animation, unless motion is reduced or a view transition is running. */
export function playEntrance(
  element: Element | null,
  keyframes: Keyframe[],
  options: { id: string; duration: number },
): Animation | null {
  if (!element || typeof (element as HTMLElement).animate !== 'function' || prefersReducedMotion()) return null;
  if (document.documentElement.hasAttribute('data-view-transition')) return null;
  return (element as HTMLElement).animate(keyframes, { ...options, easing: 'cubic-bezier(.22, 1, .36, 1)' });
}
