// Width saves run one at a time, in order, and only the latest decides whether the failure line
// shows: a slow earlier save that fails after a later one succeeded changes nothing.
import type { SidebarWidths } from './sidebar-layout';

export interface WidthSaver {
  save: (widths: SidebarWidths) => Promise<void>;
  /** Stops reporting results (the layout was unmounted). */
  dispose: () => void;
}

export function createWidthSaver(post: (widths: SidebarWidths) => Promise<unknown>, report: (failed: boolean) => void): WidthSaver {
  let chain: Promise<void> = Promise.resolve();
  let sequence = 0;
  let disposed = false;
  return {
    save(widths) {
      const mine = ++sequence;
      const saved = { ...widths };
      chain = chain
        .then(() => Promise.resolve(saved).then(post).then(() => true, () => false))
        .then((succeeded) => {
          if (!disposed && mine === sequence) report(!succeeded);
        });
      return chain;
    },
    dispose() {
      disposed = true;
    },
  };
}
