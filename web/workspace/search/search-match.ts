// The search hit the transcript shows: which element, asked for how many times, and for which words.

export interface SearchMatchTarget {
  /** The hit's `searchTargetId`. */
  id: string;
  /** Counts each request to show this hit, so asking again scrolls to it again. */
  revision: number;
}

export interface ActiveSearchMatch extends SearchMatchTarget {
  query: string;
}
