// What a drag over the page carries: files from the user's system, or this WebKit's form of them.
import { useEffect, useMemo, useRef } from 'react';

type Dragged = Pick<DataTransfer, 'types'> | null | undefined;

const typesOf = (data: Dragged): string[] => Array.from(data?.types ?? []);

// Whether a drag carries files from the user's system (and not text or a link of the page).
export function hasDraggedFiles(data: Dragged): boolean {
  return typesOf(data).includes('Files');
}

/**
 * Whether a drag is files from a file manager as WebKitGTK hands it over: the page never sees
 * "Files", only the files' addresses and their markup. A link dragged from a browser also carries
 * "text/plain", which tells it apart. Only a file input the page leaves alone receives such files.
 */
export function isAddressOnlyFileDrag(data: Dragged): boolean {
  const types = typesOf(data);
  return types.includes('text/uri-list') && types.includes('text/html') && !types.includes('Files') && !types.includes('text/plain');
}

/**
 * Whether a drag began inside the page (a link, an image, selected text): such a drag is never a
 * file drop, even when it carries a file address, or a page element could attach a local file.
 * The answer belongs to that one drag. Its `dragend` is fired at the source, which a redraw may
 * have taken out of the document meanwhile, so the drag also counts as over once its source has
 * left the document, after any drop has been handled, and at the next pointer event (none fire
 * while a drag runs).
 */
export function useInPageDrag(): { readonly current: boolean } {
  const source = useRef<Node | null>(null);
  useEffect(() => {
    const start = (event: DragEvent) => {
      source.current = event.target instanceof Node ? event.target : null;
    };
    const end = () => {
      source.current = null;
    };
    // Listeners of the drop on the window still ask about this drag: the answer goes only once
    // the drop has passed them all (a listener added now runs after them).
    const endAfterDrop = () => window.addEventListener('drop', end, { once: true });
    const endings = ['dragend', 'pointerdown', 'pointermove'] as const;
    window.addEventListener('dragstart', start, true);
    window.addEventListener('drop', endAfterDrop, true);
    for (const name of endings) window.addEventListener(name, end, true);
    return () => {
      window.removeEventListener('dragstart', start, true);
      window.removeEventListener('drop', endAfterDrop, true);
      window.removeEventListener('drop', end);
      for (const name of endings) window.removeEventListener(name, end, true);
    };
  }, []);
  return useMemo(
    () => ({
      get current() {
        return source.current?.isConnected === true;
      },
    }),
    [],
  );
}
