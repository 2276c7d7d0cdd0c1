// What the page and the live reader's thread say to each other.
import type { LiveOutput } from './live-source';

export type LiveReaderOrder =
  | { kind: 'open'; reconnectFirstDelayMilliseconds?: number; reconnectMaxDelayMilliseconds?: number }
  | { kind: 'applied'; lostStep: boolean }
  | { kind: 'close' };

/** The reader's thread has no event source of its own: the page reads the stream itself. */
export type LiveReaderAnswer = LiveOutput | { kind: 'unavailable' };
