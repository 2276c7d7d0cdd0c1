// What a drag over the page carries: files from the user's system, or this WebKit's form of them.
import { useEffect, useRef } from 'react';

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
 */
export function useInPageDrag(): { readonly current: boolean } {
  const inPage = useRef(false);
  useEffect(() => {
    const start = () => {
      inPage.current = true;
    };
    const end = () => {
      inPage.current = false;
    };
    window.addEventListener('dragstart', start, true);
    window.addEventListener('dragend', end, true);
    return () => {
      window.removeEventListener('dragstart', start, true);
      window.removeEventListener('dragend', end, true);
    };
  }, []);
  return inPage;
}

