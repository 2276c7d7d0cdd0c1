// The service's live event stream. Change notices reload the snapshot (folded), "task-stream"
// grows a task's messages in place, and a full reload every few seconds covers anything missed.
//
// The browser reconnects a server-sent event source by itself only after a network drop; after an
// HTTP error reply (an expired session's 401, a 5xx) the source stays closed. The stream therefore
// reopens a closed source itself, with a bounded backoff, until it is closed from outside.

import { createNoticeFolder, noticeFoldMilliseconds } from './notice-folder';
import type { RefreshMode } from './refresh-coalescer';
import { parseTaskStreamData, type TaskStreamEvent } from './task-stream';
import { browserTimers, type Timers } from './timers';

export const eventsPath = '/api/events';
export const fullReloadMilliseconds = 5_000;
export const reconnectFirstDelayMilliseconds = 1_000;
export const reconnectMaxDelayMilliseconds = 15_000;

/** The part of the browser's EventSource that the stream uses. */
export interface EventSourceLike {
  readonly readyState: number;
  addEventListener(type: string, listener: (event: MessageEvent<string>) => void): void;
  close(): void;
}

export const eventSourceClosed = 2;

export interface LiveEventHandlers {
  refresh(mode: RefreshMode): void;
  setConnected(connected: boolean): void;
  taskStream(event: TaskStreamEvent): void;
}

export interface LiveEventOptions {
  createSource?: (url: string) => EventSourceLike;
  timers?: Timers;
  foldMilliseconds?: number;
  reloadMilliseconds?: number;
  reconnectFirstDelayMilliseconds?: number;
  reconnectMaxDelayMilliseconds?: number;
}

export interface LiveEventStream {
  close(): void;
}

const noticeModes: Record<string, RefreshMode> = { update: 'full', delta: 'full', network: 'network' };

export function openLiveEvents(handlers: LiveEventHandlers, options: LiveEventOptions = {}): LiveEventStream {
  const timers = options.timers ?? browserTimers;
  const createSource = options.createSource ?? ((url: string) => new EventSource(url));
  const firstDelay = options.reconnectFirstDelayMilliseconds ?? reconnectFirstDelayMilliseconds;
  const maxDelay = options.reconnectMaxDelayMilliseconds ?? reconnectMaxDelayMilliseconds;
  const folder = createNoticeFolder(handlers.refresh, {
    foldMilliseconds: options.foldMilliseconds ?? noticeFoldMilliseconds,
    timers,
  });

  let closed = false;
  let source: EventSourceLike | null = null;
  let reconnectTimer: unknown = null;
  let nextDelay = firstDelay;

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
    // Events of a source that has been replaced or closed must not touch the page any more.
    const live = () => !closed && source === current;
    current.addEventListener('connected', () => {
      if (!live()) return;
      nextDelay = firstDelay;
      handlers.setConnected(true);
      folder.notice('full');
    });
    for (const [name, mode] of Object.entries(noticeModes)) {
      current.addEventListener(name, () => {
        if (live()) folder.notice(mode);
      });
    }
    current.addEventListener('task-stream', (event) => {
      if (!live()) return;
      const parsed = parseTaskStreamData(String(event.data));
      if (parsed.kind === 'event') handlers.taskStream(parsed.event);
      else if (parsed.kind === 'not-json') folder.notice('full');
    });
    current.addEventListener('error', () => {
      if (!live()) return;
      handlers.setConnected(false);
      if (current.readyState === eventSourceClosed) {
        current.close();
        source = null;
        scheduleReopen();
      }
    });
  };

  open();
  const interval = timers.setInterval(() => handlers.refresh('full'), options.reloadMilliseconds ?? fullReloadMilliseconds);

  return {
    close() {
      if (closed) return;
      closed = true;
      folder.close();
      timers.clearInterval(interval);
      if (reconnectTimer !== null) timers.clearTimeout(reconnectTimer);
      reconnectTimer = null;
      source?.close();
      source = null;
    },
  };
}
