// Views that the first screen does not show load on demand, so the page's entry script stays small
// and runs sooner. Each one is a component that draws its module once loaded; until then it holds
// its place with a quiet stand-in of the same kind (a page's area, or nothing for a dialog), so
// nothing around it moves. Every such view can be fetched ahead of need (`prefetchLazyViews`),
// which the page does once it is idle after its first rows, so opening one later costs no wait.
import { type ComponentType, lazy, type ReactNode, Suspense, useState } from 'react';

/** What a view shows while its module loads: a page keeps its area, an overlay or inline part shows nothing. */
export type LazyViewStandIn = 'page' | 'none';

const loaders = new Set<() => Promise<unknown>>();

/**
 * A component that loads `load`'s module on first use (or on prefetch) and then renders its
 * export. `load` runs at most once; a failed load is tried again on the next use.
 */
export function lazyView<Props extends object>(
  load: () => Promise<ComponentType<Props>>,
  standIn: LazyViewStandIn | ((props: Props) => ReactNode) = 'page',
): (props: Props) => ReactNode {
  let loaded: ComponentType<Props> | null = null;
  let loading: Promise<ComponentType<Props>> | null = null;
  // React keeps a lazy component's failure for good: after a failed load the next use needs a
  // new one, or a view that failed once would fail again without trying.
  const pending = () => lazy(async () => ({ default: await once() }));
  let Pending = pending();
  const once = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (failure: unknown) => {
        loading = null;
        Pending = pending();
        throw failure;
      },
    );
    return loading;
  };
  loaders.add(once);
  // Once the module is here (prefetched, or drawn before) the view renders at once, without a
  // frame of its stand-in. Each drawn view keeps the component it was first committed with: a
  // render that waited on the module can resume with the loading component already in place, and
  // swapping it for the loaded one on a later render would remount the view and lose its state.
  function Loaded(props: Props) {
    const [View] = useState(() => loaded ?? Pending);
    return <View {...props} />;
  }
  function LazyView(props: Props) {
    const fallback = typeof standIn === 'function' ? standIn(props) : standIn === 'page' ? <div className="lazy-view-pending" aria-busy="true" /> : null;
    return (
      <Suspense fallback={fallback}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return LazyView;
}

/**
 * Loads every lazy view's module, and the lazy views those modules hold in turn; failures are left
 * for the view's own use to retry.
 */
export async function prefetchLazyViews(): Promise<void> {
  let known = -1;
  while (known !== loaders.size) {
    known = loaders.size;
    await Promise.allSettled([...loaders].map((load) => load()));
  }
}

/**
 * Work done in the page's idle moments: each call does some while `timeLeft()` (milliseconds) says
 * the moment has time, at least one piece, and gives whether any is left for another moment.
 */
export type IdleWork = (timeLeft: () => number) => boolean;

/**
 * The lazy views' prefetch as idle work: starting a module's load does work on the page's thread
 * (its preload links among them), so a moment starts loads only while it has time left and the
 * prefetch never makes a long task of its own. A module that comes may hold lazy views of its own:
 * those are started as it lands. Failures are left for the view's own use to retry.
 */
export function lazyViewPrefetch(): IdleWork {
  const paced = [...loaders];
  const started = new Set<() => Promise<unknown>>();
  const start = (load: () => Promise<unknown>) => {
    started.add(load);
    load().then(startHeld, () => undefined);
  };
  // The loaders only grow, in order: those past the paced ones came with the modules loaded since.
  const startHeld = () => {
    let index = 0;
    for (const load of loaders) if (index++ >= paced.length && !started.has(load)) start(load);
  };
  let next = 0;
  return (timeLeft) => {
    do {
      const load = paced[next];
      next += 1;
      if (load && !started.has(load)) start(load);
    } while (next < paced.length && timeLeft() > 1);
    return next < paced.length;
  };
}

/** The performance mark set once the first screen with the workspace's rows has been drawn. */
export const ROWS_PAINTED_MARK = 'tarnwey:rows-painted';

/** How long a moment of idle work may take where the page has no idle callback. */
const IDLE_SLICE_MS = 8;

/**
 * After the next frame has been drawn calls `painted`, then does `work` in the page's idle moments
 * (the browser's idle callbacks, or short timers where there are none) until it is done. Gives the
 * function that cancels whatever has not run yet.
 */
export function whenIdleAfterPaint(painted: () => void, work: IdleWork, idleTimeoutMs = 2_000): () => void {
  let cancelled = false;
  let idle: number | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const moment = (deadline?: IdleDeadline) => {
    idle = undefined;
    timer = undefined;
    if (cancelled) return;
    const until = performance.now() + IDLE_SLICE_MS;
    if (work(deadline ? () => deadline.timeRemaining() : () => until - performance.now())) next();
  };
  const next = () => {
    if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(moment, { timeout: idleTimeoutMs });
    else timer = setTimeout(moment, 200);
  };
  const frame = requestAnimationFrame(() => {
    // A frame callback runs before its frame is drawn; the timer runs after it.
    timer = setTimeout(() => {
      timer = undefined;
      if (cancelled) return;
      painted();
      next();
    }, 0);
  });
  return () => {
    cancelled = true;
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
    if (idle !== undefined) cancelIdleCallback(idle);
  };
}
