// The page's stylesheet arrives linked for print only (see page-build.ts), so that neither the
// loading screen's first frame nor the page's script waits for it. Once loaded it is turned on for
// every medium; until then the page draws nothing but its loading screen, whose few rules are in
// the document itself. A page without that link (the development server, tests) is styled already.
import { useSyncExternalStore } from 'react';

import { browserClock, type Clock } from './clock';
import { PAGE_STYLE_ID } from './page-style-link';

/** A stylesheet that neither loads nor fails must not keep the page on its loading screen. */
export const PAGE_STYLE_LIMIT_MS = 15_000;

export interface PageStyle {
  applied(): boolean;
  subscribe(listener: () => void): () => void;
}

/** Watches the document's stylesheet link and applies it once it has loaded or failed. */
export function watchPageStyle(document: Document, clock: Clock): PageStyle {
  const listeners = new Set<() => void>();
  const link = document.getElementById(PAGE_STYLE_ID);
  let applied = !(link instanceof HTMLLinkElement);
  if (link instanceof HTMLLinkElement) {
    const apply = () => {
      clock.clearTimeout(timer);
      link.removeEventListener('load', apply);
      link.removeEventListener('error', apply);
      if (applied) return;
      link.media = 'all';
      applied = true;
      for (const listener of [...listeners]) listener();
    };
    link.addEventListener('load', apply);
    link.addEventListener('error', apply);
    const timer = clock.setTimeout(apply, PAGE_STYLE_LIMIT_MS);
    // Loaded before the script ran: nothing more will come.
    if (link.sheet) apply();
  }
  return {
    applied: () => applied,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

let pageStyle: PageStyle | undefined;

/** The page's one watcher, started by the page's entry as early as it runs. */
export function startPageStyle(): PageStyle {
  pageStyle ??= watchPageStyle(document, browserClock);
  return pageStyle;
}

const subscribe = (listener: () => void) => startPageStyle().subscribe(listener);
const applied = () => startPageStyle().applied();

/** True once the page's stylesheet is applied: what is drawn from then on wears its rules. */
export function usePageStyleApplied(): boolean {
  return useSyncExternalStore(subscribe, applied, applied);
}
