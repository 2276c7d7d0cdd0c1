// What the workspace can ask of the history list, which sits above the operations that ask it.

/** Clear the search and filters, or bring a row into view (its folder group unfolded, so the row is there to be scrolled to). */
export interface HistoryControl {
  clear: () => void;
  reveal: (key: string) => void;
  /** Drops a row still waiting to be brought into view: it belonged to an earlier selection. */
  forgetReveal: () => void;
}
