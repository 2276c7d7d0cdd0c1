// Files from a file manager dragged over a device card: this WebKit hands them only to a file
// input, which the composer lays over the conversation while such a drag is over it, so the card
// never sees the drag itself. The card under the pointer is found from the point instead.
import { type RefObject, useEffect } from 'react';

import { isAddressOnlyFileDrag, useInPageDrag } from '../../../shell/dragged-files';

function cardAt(strip: HTMLElement, event: DragEvent): string | null {
  if (typeof document.elementsFromPoint !== 'function') return null;
  for (const element of document.elementsFromPoint(event.clientX, event.clientY)) {
    const card = element.closest('[data-node-id]');
    if (card instanceof HTMLElement && strip.contains(card) && !(card as HTMLButtonElement).disabled) return card.dataset.nodeId ?? null;
  }
  return null;
}

interface AddressDropOptions {
  stripRef: RefObject<HTMLElement | null>;
  enabled: boolean;
  /** The card under a drag, or null when it left every card. */
  onOver: (nodeID: string | null) => void;
  onDrop: (nodeID: string) => void;
}

export function useAddressDropTarget({ stripRef, enabled, onOver, onDrop }: AddressDropOptions) {
  const inPage = useInPageDrag();
  useEffect(() => {
    if (!enabled) return undefined;
    const taken = (event: DragEvent) => !inPage.current && isAddressOnlyFileDrag(event.dataTransfer) && stripRef.current !== null;
    const over = (event: DragEvent) => {
      if (taken(event)) onOver(cardAt(stripRef.current as HTMLElement, event));
    };
    const dropped = (event: DragEvent) => {
      if (!taken(event)) return;
      const card = cardAt(stripRef.current as HTMLElement, event);
      onOver(null);
      // Only a drop on a file input brings the files: elsewhere the page refuses it.
      const onFileInput = event.target instanceof HTMLInputElement && event.target.type === 'file';
      if (card && onFileInput) onDrop(card);
    };
    const left = (event: DragEvent) => {
      if (event.relatedTarget === null) onOver(null);
    };
    const ended = () => onOver(null);
    window.addEventListener('dragover', over);
    window.addEventListener('dragleave', left);
    window.addEventListener('drop', dropped);
    window.addEventListener('dragend', ended);
    return () => {
      window.removeEventListener('dragover', over);
      window.removeEventListener('dragleave', left);
      window.removeEventListener('drop', dropped);
      window.removeEventListener('dragend', ended);
    };
  }, [enabled, inPage, onDrop, onOver, stripRef]);
}
