// What the reader has selected: one reading of the page's selection for whoever asks whether the
// reader is at an element (selecting in it, or across it).

/** The first range of a selection that selects something, or null when nothing is selected. */
export function selectedRange(document: Document): Range | null {
  const selection = document.getSelection();
  return selection && !selection.isCollapsed && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
}
