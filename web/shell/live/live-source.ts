// Reads the service's live event stream. It runs on the live reader's own thread (see
// live-source.worker.ts), so the events' data, a growing message sent whole each time, is received
// and parsed there; the page gets change notices as they come and the streamed messages at most one
// update at a time: the next only once it says it has applied the last (it does so once a frame).
//
// The browser reconnects a server-sent event source by itself only after a network drop; after an
// HTTP error reply (an expired session's 401, a 5xx) the source stays closed. The reader therefore
// reopens a closed source itself, with a bounded backoff, until it is closed from outside.
import { createMessageEncoder, type MessageUpdate } from './message-patch';
import type { RefreshMode } from './refresh-coalescer';
import { createStreamQueue } from './stream-queue';
import { parseTaskStreamData, type TaskStreamEvent } from './task-stream';
import type { Timers } from './timers';

export const eventsPath = '/api/events';
export const reconnectFirstDelayMilliseconds = 1_000;
export const reconnectMaxDelayMilliseconds = 15_000;

/** The part of the browser's EventSource that the reader uses. */
export interface EventSourceLike {
  readonly readyState: number;
  addEventListener(type: string, listener: (event: MessageEvent<string>) => void): void;
  close(): void;
}

export const eventSourceClosed = 2;

/** A streamed message as it crosses to the page: its event without the message, and the message's update. */
export interface StreamUpdate {
  taskID: string;
  sessionID: string;
  runAfter: number;
  update: MessageUpdate;
}

export type LiveOutput =
  | { kind: 'connected' }
  | { kind: 'notice'; mode: RefreshMode }
  /** The stream failed (the browser or the reader reconnects). */
  | { kind: 'lost' }
  | { kind: 'streamed'; updates: StreamUpdate[] };

export interface LiveSourceOptions {
  createSource: (url: string) => EventSourceLike;
  timers: Timers;
  reconnectFirstDelayMilliseconds?: number;
  reconnectMaxDelayMilliseconds?: number;
}

export interface LiveSource {
  /** The page applied the last update; with `lostStep`, it could not, and wants messages whole again. */
  applied(lostStep?: boolean): void;
  close(): void;
}

const noticeModes: Record<string, RefreshMode> = { update: 'full', delta: 'full', network: 'network' };

export function openLiveSource(emit: (output: LiveOutput) => void, options: LiveSourceOptions): LiveSource {
  const { createSource, timers } = options;
  const firstDelay = options.reconnectFirstDelayMilliseconds ?? reconnectFirstDelayMilliseconds;
  const maxDelay = options.reconnectMaxDelayMilliseconds ?? reconnectMaxDelayMilliseconds;
  const queue = createStreamQueue();
  const encoder = createMessageEncoder();

  let closed = false;
  let source: EventSourceLike | null = null;
  let reconnectTimer: unknown = null;
  let nextDelay = firstDelay;
  // An update is with the page and not yet applied.
  let awaiting = false;

  const handOver = () => {
    if (closed || awaiting || queue.size === 0) return;
    awaiting = true;
    const updates = queue.take().map(({ key, event }: { key: string; event: TaskStreamEvent }) => ({
      taskID: event.taskID,
      sessionID: event.sessionID,
      runAfter: event.runAfter,
      update: encoder.encode(key, event.message),
    }));
    emit({ kind: 'streamed', updates });
  };

  const scheduleReopen = () => {
    if (closed || reconnectTimer !== null) return;
    const delay = nextDelay;
    nextDelay = Math.min(nextDelay * 2, maxDelay);
    reconnectTimer = timers.setTimeout(() => {
      reconnectTimer = null;
      open();
    }, delay);
  };

  const open = () => {
    if (closed) return;
    const current = createSource(eventsPath);
    source = current;
    // Events of a source that has been replaced or closed must not reach the page any more.
    const live = () => !closed && source === current;
    current.addEventListener('connected', () => {
      if (!live()) return;
      nextDelay = firstDelay;
      emit({ kind: 'connected' });
    });
    for (const [name, mode] of Object.entries(noticeModes)) {
      current.addEventListener(name, () => {
        if (live()) emit({ kind: 'notice', mode });
      });
    }
    current.addEventListener('task-stream', (event) => {
      if (!live()) return;
      const parsed = parseTaskStreamData(String(event.data));
      if (parsed.kind === 'event') {
        queue.push(parsed.event);
        handOver();
      } else if (parsed.kind === 'not-json') {
        emit({ kind: 'notice', mode: 'full' });
      }
    });
    current.addEventListener('error', () => {
      if (!live()) return;
      emit({ kind: 'lost' });
      if (current.readyState === eventSourceClosed) {
        current.close();
        source = null;
        scheduleReopen();
      }
    });
  };

  open();

  return {
    applied(lostStep = false) {
      if (lostStep) encoder.clear();
      awaiting = false;
      handOver();
    },
    close() {
      if (closed) return;
      closed = true;
      if (reconnectTimer !== null) timers.clearTimeout(reconnectTimer);
      reconnectTimer = null;
      source?.close();
      source = null;
    },
  };
}
