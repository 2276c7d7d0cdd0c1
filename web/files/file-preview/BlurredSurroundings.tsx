// The blur around the preview, in four bands that reach just under the dialog's rounded edge, in
// place of one blurred backdrop under the whole dialog. A blurred layer under a changing picture is
// blurred again for every frame the picture changes (each step of a PDF page being drawn); bands
// that never lie under the dialog's content are blurred once, provided the page under them holds
// still as well (the page's animations pause while a dialog is open): a change under one band has
// it blurred again, and the bands that touch it with it. The dialog itself is opaque, so the look
// is the same. The bands live outside the dialog, under its backdrop's scrim.
import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';

import { surroundingsHole, type Hole } from './surroundings-hole';

export function BlurredSurroundings() {
  const anchorRef = useRef<HTMLSpanElement>(null);
  const [hole, setHole] = useState<Hole | null>(null);

  useLayoutEffect(() => {
    const dialog = anchorRef.current?.closest('dialog');
    if (!dialog) return undefined;
    const measure = () =>
      setHole((previous) => {
        const next = surroundingsHole(
          { left: dialog.offsetLeft, top: dialog.offsetTop, width: dialog.offsetWidth, height: dialog.offsetHeight },
          Number.parseFloat(getComputedStyle(dialog).borderTopLeftRadius) || 0,
        );
        return previous && sameHole(previous, next) ? previous : next;
      });
    measure();
    // The dialog is centred: a change of its size or of the window's moves it.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(dialog);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, []);

  const style = hole
    ? ({ '--hole-top': `${hole.top}px`, '--hole-left': `${hole.left}px`, '--hole-right': `${hole.right}px`, '--hole-bottom': `${hole.bottom}px` } as CSSProperties)
    : undefined;
  return (
    <>
      <span ref={anchorRef} hidden />
      {hole
        ? createPortal(
            <div className="file-preview-surroundings" aria-hidden="true" style={style}>
              <div />
              <div />
              <div />
              <div />
            </div>,
            document.body,
          )
        : null}
    </>
  );
}

function sameHole(one: Hole, other: Hole): boolean {
  return one.top === other.top && one.left === other.left && one.right === other.right && one.bottom === other.bottom;
}
