// The header's connection dot. While online it breathes: its opacity falls to .45 and rises again
// over 2.8 s, in seven steps a cycle. The steps are set by a timer rather than by a CSS animation:
// a running CSS animation has WebKit draw the window again in every frame even when the value only
// changes seven times a cycle, and without a GPU that alone kept about a third of a core busy at idle.
import { useEffect, useRef } from 'react';

import { useClock } from '../../shell/clock';
import { useMediaQuery } from '../layout/use-narrow-drawer';

export const BREATH_CYCLE_MS = 2_800;
export const BREATH_STEPS = 7;
const FAINTEST = 0.45;
// A step between fully opaque and translucent has WebKit repaint the whole conversation column
// (1000 × 840 pixels, twice a cycle), where a step between two translucent values repaints the dot
// alone. So the breath peaks a hair below full opacity.
const BRIGHTEST = 0.99;

/** The dot's opacity at a step of the cycle: down to the faintest at half the cycle and back. */
export function breathOpacity(step: number): number {
  const phase = (step % BREATH_STEPS) / BREATH_STEPS;
  const depth = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
  return Math.min(BRIGHTEST, Math.round((1 - (1 - FAINTEST) * depth) * 1000) / 1000);
}

export function ConnectionDot({ online }: { online: boolean }) {
  const dot = useRef<HTMLSpanElement>(null);
  const clock = useClock();
  const still = useMediaQuery('(prefers-reduced-motion: reduce)');
  useEffect(() => {
    const element = dot.current;
    if (!element || !online || still) return undefined;
    let step = 0;
    const timer = clock.setInterval(() => {
      // The page behind an open dialog holds still, and a hidden window draws nothing.
      if (document.hidden || document.documentElement.hasAttribute('data-dialog-open')) return;
      step = (step + 1) % BREATH_STEPS;
      element.style.opacity = String(breathOpacity(step));
    }, BREATH_CYCLE_MS / BREATH_STEPS);
    return () => {
      clock.clearInterval(timer);
      element.style.removeProperty('opacity');
    };
  }, [clock, online, still]);
  return <span ref={dot} className="connection-dot" aria-hidden />;
}
