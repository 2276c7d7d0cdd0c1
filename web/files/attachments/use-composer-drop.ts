// The composer takes over every drag of files over the window: the browser never opens a dropped
// file, and only a drop inside the conversation area (outside dialogs) adds it to the draft.
// Files from a file manager reach this WebKit's pages only through a file input the page leaves
// alone: while such a drag is over the conversation area, a transparent input (the catcher) lies
// over it and its choice is the drop.
import { type RefObject, useCallback, useEffect, useRef, useState } from 'react';

import { hasDraggedFiles, isAddressOnlyFileDrag, useInPageDrag } from '../../shell/dragged-files';
import { hasDraggedFolder, hasUnreadableFile } from './batch-rules';

interface ComposerDropOptions {
  enabled: boolean;
  rootRef: RefObject<HTMLElement | null>;
  /** Adding is not possible now: a drop is still taken over but adds nothing. */
  blocked: boolean;
  add: (files: File[]) => void;
  /**
   * Files are over the zone while adding is not possible. The drop effect "none" keeps the browser
   * from firing a drop at all, so this is the moment to say why nothing will be added.
   */
  refuse: () => void;
}

export interface CatcherArea {
  left: number;
  top: number;
  width: number;
  height: number;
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

function pointerInside(zone: HTMLElement | null, event: DragEvent): boolean {
  if (!zone) return false;
  const { left, top, right, bottom } = zone.getBoundingClientRect();
  return event.clientX > left && event.clientX < right - 1 && event.clientY > top && event.clientY < bottom - 1;
}

/** What lies under the catcher at the pointer, where the page can tell (else the zone itself). */
function beneath(catcher: Element, zone: HTMLElement | null, event: DragEvent): Element | null {
  if (typeof document.elementsFromPoint !== 'function') return zone;
  return document.elementsFromPoint(event.clientX, event.clientY).find((element) => element !== catcher) ?? null;
}

export function useComposerDrop({ enabled, rootRef, blocked, add, refuse }: ComposerDropOptions) {
  const [dragging, setDragging] = useState(false);
  const [folderRefused, setFolderRefused] = useState(0);
  const [catcherArea, setCatcherArea] = useState<CatcherArea | null>(null);
  const catcherRef = useRef<HTMLInputElement>(null);
  const inPage = useInPageDrag();

  useEffect(() => {
    if (!enabled) return undefined;
    const form = rootRef.current?.closest('form') ?? null;
    let settle: ReturnType<typeof setTimeout> | undefined;
    const show = (on: boolean) => {
      setDragging(on);
      form?.classList.toggle('file-drag-over', on);
    };
    const addressDrag = (event: DragEvent) => !inPage.current && isAddressOnlyFileDrag(event.dataTransfer);
    const onCatcher = (event: DragEvent) => catcherRef.current !== null && event.target === catcherRef.current;
    const noDrop = (event: DragEvent) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    };
    // Whether files over `target` would be added; over the zone while blocked, the reason shows.
    const accepting = (zone: HTMLElement | null, target: EventTarget | null) => {
      if (!insideZone(zone, target)) return false;
      if (blocked) refuse();
      return !blocked;
    };
    const onDragOver = (event: DragEvent) => {
      const zone = dropZone(rootRef.current);
      if (hasDraggedFiles(event.dataTransfer)) {
        event.preventDefault();
        const accepts = accepting(zone, event.target);
        if (event.dataTransfer) event.dataTransfer.dropEffect = accepts ? 'copy' : 'none';
        show(accepts);
        return;
      }
      if (!addressDrag(event)) return;
      if (onCatcher(event)) {
        // Left alone, the drag goes on to the catcher, which takes the files.
        const accepts = accepting(zone, beneath(event.target as Element, zone, event));
        if (!accepts) noDrop(event);
        show(accepts);
        return;
      }
      // Anywhere else the address would be typed into a text box or opened as a page.
      noDrop(event);
      const accepts = accepting(zone, event.target);
      show(accepts);
      if (accepts && zone) {
        const { left, top, width, height } = zone.getBoundingClientRect();
        setCatcherArea((area) => (area && area.left === left && area.top === top && area.width === width && area.height === height ? area : { left, top, width, height }));
      }
    };
    const hide = () => {
      show(false);
      setCatcherArea(null);
    };
    // WebKit names no element the drag moves to: where the pointer is tells whether it left.
    const onDragLeave = (event: DragEvent) => {
      const next = event.relatedTarget;
      if (next !== null && next === catcherRef.current) return;
      const zone = dropZone(rootRef.current);
      if (!insideZone(zone, next) && !pointerInside(zone, event)) hide();
    };
    const onDrop = (event: DragEvent) => {
      if (hasDraggedFiles(event.dataTransfer)) {
        event.preventDefault();
        show(false);
        if (!insideZone(dropZone(rootRef.current), event.target)) return;
        if (hasDraggedFolder(event.dataTransfer?.items)) {
          setFolderRefused((count) => count + 1);
          return;
        }
        add(Array.from(event.dataTransfer?.files ?? []));
        return;
      }
      if (!addressDrag(event)) return;
      show(false);
      if (!onCatcher(event)) {
        event.preventDefault();
        setCatcherArea(null);
        return;
      }
      // The catcher receives the files after this event: it steps aside only afterwards.
      clearTimeout(settle);
      settle = setTimeout(() => setCatcherArea(null), 0);
    };
    window.addEventListener('dragover', onDragOver);
    window.addEventListener('dragenter', onDragOver);
    window.addEventListener('dragleave', onDragLeave);
    window.addEventListener('drop', onDrop);
    window.addEventListener('dragend', hide);
    window.addEventListener('blur', hide);
    return () => {
      clearTimeout(settle);
      window.removeEventListener('dragover', onDragOver);
      window.removeEventListener('dragenter', onDragOver);
      window.removeEventListener('dragleave', onDragLeave);
      window.removeEventListener('drop', onDrop);
      window.removeEventListener('dragend', hide);
      window.removeEventListener('blur', hide);
      form?.classList.remove('file-drag-over');
    };
  }, [add, blocked, enabled, inPage, refuse, rootRef]);

  // The catcher's choice is the drop; a folder comes through it as a file that cannot be read.
  const caught = useCallback(
    async (files: File[]) => {
      if (files.length === 0) return;
      if (await hasUnreadableFile(files)) setFolderRefused((count) => count + 1);
      else add(files);
    },
    [add],
  );

  // A drag that left the window ends without an event here; the pointer moving again (which it
  // never does during a drag) puts the catcher aside, so it never takes a click.
  const setAside = useCallback(() => {
    setCatcherArea(null);
    setDragging(false);
    rootRef.current?.closest('form')?.classList.remove('file-drag-over');
  }, [rootRef]);

  return { dragging, folderRefused, catcher: { ref: catcherRef, area: catcherArea, onFiles: caught, onSetAside: setAside } };
}
