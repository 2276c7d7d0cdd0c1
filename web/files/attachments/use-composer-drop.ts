// The composer takes over every drag of files over the window: the browser never opens a dropped
// file, and only a drop inside the conversation area (outside dialogs) adds it to the draft.
import { type RefObject, useEffect, useState } from 'react';

import { hasDraggedFiles } from '../../shell/dragged-files';
import { hasDraggedFolder } from './batch-rules';

interface ComposerDropOptions {
  enabled: boolean;
  rootRef: RefObject<HTMLElement | null>;
  /** Adding is not possible now: a drop is still taken over but adds nothing. */
  blocked: boolean;
  add: (files: File[]) => void;
}

function dropZone(root: HTMLElement | null): HTMLElement | null {
  const form = root?.closest('form') ?? null;
  return (form?.closest('.conversation-center') as HTMLElement | null) ?? form;
}

function insideZone(zone: HTMLElement | null, target: EventTarget | null): boolean {
  if (!zone || !(target instanceof Node) || !zone.contains(target)) return false;
  const element = target instanceof Element ? target : target.parentElement;
  return !element?.closest('dialog, [role="dialog"]');
}

export function useComposerDrop({ enabled, rootRef, blocked, add }: ComposerDropOptions) {
  const [dragging, setDragging] = useState(false);
  const [folderRefused, setFolderRefused] = useState(0);

  useEffect(() => {
    if (!enabled) return undefined;
    const form = rootRef.current?.closest('form') ?? null;
    const show = (on: boolean) => {
      setDragging(on);
      form?.classList.toggle('file-drag-over', on);
    };
    const onDragOver = (event: DragEvent) => {
      if (!hasDraggedFiles(event.dataTransfer)) return;
      event.preventDefault();
      const accepts = !blocked && insideZone(dropZone(rootRef.current), event.target);
      if (event.dataTransfer) event.dataTransfer.dropEffect = accepts ? 'copy' : 'none';
      show(accepts);
    };
    const onDragLeave = (event: DragEvent) => {
      const zone = dropZone(rootRef.current);
      if (!insideZone(zone, event.relatedTarget)) show(false);
    };
    const onDrop = (event: DragEvent) => {
      if (!hasDraggedFiles(event.dataTransfer)) return;
      event.preventDefault();
      show(false);
      if (!insideZone(dropZone(rootRef.current), event.target)) return;
      if (hasDraggedFolder(event.dataTransfer?.items)) {
        setFolderRefused((count) => count + 1);
        return;
      }
      add(Array.from(event.dataTransfer?.files ?? []));
    };
    const hide = () => show(false);
    window.addEventListener('dragover', onDragOver);
    window.addEventListener('dragenter', onDragOver);
    window.addEventListener('dragleave', onDragLeave);
    window.addEventListener('drop', onDrop);
    window.addEventListener('dragend', hide);
    window.addEventListener('blur', hide);
    return () => {
      window.removeEventListener('dragover', onDragOver);
      window.removeEventListener('dragenter', onDragOver);
      window.removeEventListener('dragleave', onDragLeave);
      window.removeEventListener('drop', onDrop);
      window.removeEventListener('dragend', hide);
      window.removeEventListener('blur', hide);
      form?.classList.remove('file-drag-over');
    };
  }, [add, blocked, enabled, rootRef]);

  return { dragging, folderRefused };
}
