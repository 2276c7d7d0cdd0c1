// One serialised loader for the whole page: loads never overlap, and any number of requests made
// while a load runs fold into at most one further load ("full" when any of them asked for it).

export type RefreshMode = 'full' | 'network';
export type Loader = (mode: RefreshMode) => Promise<void>;
export type Refresh = (mode?: RefreshMode) => Promise<void>;

export function createRefreshCoalescer(loader: Loader): Refresh {
  let pending: RefreshMode | null = null;
  let running: Promise<void> | null = null;

  const drain = async (): Promise<void> => {
    try {
      // A fresh microtask first, so that the loader never runs inside a caller's own call stack
      // and requests made in the same turn fold into this load.
      await Promise.resolve();
      while (pending !== null) {
        const mode: RefreshMode = pending;
        pending = null;
        await loader(mode);
        await Promise.resolve();
      }
    } finally {
      running = null;
    }
  };

  return (mode: RefreshMode = 'full') => {
    pending = pending === 'full' || mode === 'full' ? 'full' : 'network';
    if (running === null) running = drain();
    return running;
  };
}
