export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Edges of the part of the window the blurred bands leave out, in CSS pixels from its top left. */
export interface Hole {
  top: number;
  left: number;
  right: number;
  bottom: number;
}

/**
 * The dialog's box shrunk by its corner radius: the bands reach under the rounded corners, which
 * would show the unblurred page otherwise, and never under the content inside the padding.
 */
export function surroundingsHole(dialog: Box, radius: number): Hole {
  const inset = Math.max(0, Math.min(radius, dialog.width / 2, dialog.height / 2));
  return {
    top: dialog.top + inset,
    left: dialog.left + inset,
    right: dialog.left + dialog.width - inset,
    bottom: dialog.top + dialog.height - inset,
  };
}
