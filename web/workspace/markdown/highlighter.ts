// The code grammars are large, so they load only once a fence names a language. Until then (and
// for unnamed fences) code blocks stay plain; every message redraws once they arrive.
import type { Options } from 'react-markdown';

type Pluggable = NonNullable<Options['rehypePlugins']>[number];

type Listener = () => void;

let plugin: Pluggable | null = null;
let loading: Promise<void> | null = null;
const listeners = new Set<Listener>();

export function highlightPlugin(): Pluggable | null {
  return plugin;
}

export function subscribeHighlighter(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function loadHighlighter(): Promise<void> {
  loading ??= import('./code-highlight').then(
    (module) => {
      plugin = module.default;
      // Building the grammars took this task; the redraw they bring gets a task of its own.
      setTimeout(() => {
        for (const listener of listeners) listener();
      }, 0);
    },
    () => {
      // A failed load keeps code plain; the next fence tries again.
      loading = null;
    },
  );
  return loading;
}
