// Resizing a sidebar by pointer and keyboard. A drag works on the layout computed at its start; it
// is cancelled (the widths from before it come back) when the frame's width or the rail changes.
import { type KeyboardEvent, type PointerEvent, type RefObject, useEffect, useRef, useState } from 'react';

import {
  NARROW_LAYOUT_MAX,
  type SidebarLayout,
  type SidebarSide,
  type SidebarWidths,
  resizeSidebarWidths,
  sideMaximum,
  sideWidth,
  sidebarWidthLimits,
} from './sidebar-layout';
import type { SidebarWidthState } from './use-sidebar-widths';

interface Drag {
  side: SidebarSide;
  pointerID: number;
  startX: number;
  frameWidth: number;
  startWidths: SidebarWidths;
  layout: SidebarLayout;
  handle: HTMLElement;
}

export interface ResizeHandlers {
  onPointerDown: (event: PointerEvent<HTMLElement>) => void;
  onPointerMove: (event: PointerEvent<HTMLElement>) => void;
  onPointerUp: (event: PointerEvent<HTMLElement>) => void;
  onPointerCancel: (event: PointerEvent<HTMLElement>) => void;
  onLostPointerCapture: (event: PointerEvent<HTMLElement>) => void;
  onDoubleClick: () => void;
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
}

const KEY_STEP = 10;
const SHIFT_KEY_STEP = 40;

export interface SidebarResizeInput {
  frameRef: RefObject<HTMLElement | null>;
  layout: SidebarLayout;
  viewportWidth: number;
  hasNetwork: boolean;
  widths: SidebarWidthState;
}

export function useSidebarResize({ frameRef, layout, viewportWidth, hasNetwork, widths }: SidebarResizeInput) {
  const drag = useRef<Drag | null>(null);
  const [resizing, setResizing] = useState(false);
  const latest = useRef({ layout, widths });
  latest.current = { layout, widths };

  const frameWidth = () => frameRef.current?.getBoundingClientRect().width ?? 0;
  const endDrag = (): Drag | null => {
    const active = drag.current;
    if (!active) return null;
    drag.current = null;
    if (active.handle.hasPointerCapture?.(active.pointerID)) active.handle.releasePointerCapture(active.pointerID);
    setResizing(false);
    return active;
  };
  const cancelDrag = (): Drag | null => {
    const active = endDrag();
    if (active) latest.current.widths.show(active.startWidths);
    return active;
  };
  const cancelRef = useRef(cancelDrag);
  cancelRef.current = cancelDrag;

  // A window resize or the rail opening or closing during a drag cancels it.
  useEffect(() => {
    cancelRef.current();
  }, [viewportWidth, hasNetwork]);
  useEffect(() => () => void endDrag(), []);

  const dragResult = (active: Drag, x: number): SidebarWidths => {
    const distance = active.side === 'history' ? x - active.startX : active.startX - x;
    return resizeSidebarWidths(active.layout, active.startWidths, active.side, sideWidth(active.layout, active.side) + distance);
  };
  const resetToDefault = (side: SidebarSide) => {
    const restored = cancelDrag()?.startWidths ?? latest.current.widths.widths;
    latest.current.widths.save({ ...restored, [side]: null });
  };
  const saveSideWidth = (side: SidebarSide, requested: number) => {
    const { layout: current, widths: state } = latest.current;
    state.save(resizeSidebarWidths(current, state.widths, side, requested));
  };

  const handlers = (side: SidebarSide): ResizeHandlers => ({
    onPointerDown: (event) => {
      if (event.button !== 0 || drag.current || viewportWidth <= NARROW_LAYOUT_MAX) return;
      event.preventDefault();
      const handle = event.currentTarget;
      handle.focus({ preventScroll: true });
      handle.setPointerCapture?.(event.pointerId);
      latest.current.widths.touch();
      drag.current = {
        side,
        pointerID: event.pointerId,
        startX: event.clientX,
        frameWidth: frameWidth(),
        startWidths: latest.current.widths.widths,
        layout: latest.current.layout,
        handle,
      };
      setResizing(true);
    },
    onPointerMove: (event) => {
      const active = drag.current;
      if (!active || active.pointerID !== event.pointerId) return;
      if (frameWidth() !== active.frameWidth) {
        cancelDrag();
        return;
      }
      latest.current.widths.show(dragResult(active, event.clientX));
    },
    onPointerUp: (event) => {
      const active = drag.current;
      if (!active || active.pointerID !== event.pointerId) return;
      if (frameWidth() !== active.frameWidth) {
        cancelDrag();
        return;
      }
      const result = dragResult(active, event.clientX);
      endDrag();
      if (result[active.side] === sideWidth(active.layout, active.side)) latest.current.widths.show(active.startWidths);
      else latest.current.widths.save(result);
    },
    onPointerCancel: (event) => {
      if (drag.current?.pointerID === event.pointerId) cancelDrag();
    },
    onLostPointerCapture: (event) => {
      if (drag.current?.side === side && drag.current.pointerID === event.pointerId) cancelDrag();
    },
    onDoubleClick: () => resetToDefault(side),
    onKeyDown: (event) => {
      if (drag.current) {
        if (event.key === 'Escape') {
          event.preventDefault();
          cancelDrag();
        }
        return;
      }
      const current = latest.current.layout;
      const step = event.shiftKey ? SHIFT_KEY_STEP : KEY_STEP;
      // The history sidebar grows to the right, the rail to the left.
      const widen = side === 'history' ? 'ArrowRight' : 'ArrowLeft';
      const narrow = side === 'history' ? 'ArrowLeft' : 'ArrowRight';
      if (event.key === 'Enter') resetToDefault(side);
      else if (event.key === 'Home') saveSideWidth(side, sidebarWidthLimits[side].min);
      else if (event.key === 'End') saveSideWidth(side, sideMaximum(current, side));
      else if (event.key === widen) saveSideWidth(side, sideWidth(current, side) + step);
      else if (event.key === narrow) saveSideWidth(side, sideWidth(current, side) - step);
      else return;
      event.preventDefault();
    },
  });

  return { resizing, handlers };
}
