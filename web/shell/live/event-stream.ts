// The service's live event stream as the page sees it. Change notices reload the snapshot (folded),
// "task-stream" grows a task's messages in place, and a full reload every few seconds covers
// anything missed. The stream itself is read on the live reader's own thread (live-source.ts), so
// its events' data never reaches the page's thread: the page gets, once a frame at most, what
// changed in the streamed messages, and rebuilds them from its own copies.

import { createFrameBatch, pacedFrames, type FrameClock } from './frame-batch';
import type { LiveReaderAnswer, LiveReaderOrder } from './live-reader-protocol';
import { type EventSourceLike, type LiveOutput, type StreamUpdate, openLiveSource } from './live-source';
import { createMessageDecoder } from './message-patch';
import { createNoticeFolder, noticeFoldMilliseconds } from './notice-folder';
import type { RefreshMode } from './refresh-coalescer';
import type { TaskStreamEvent } from './task-stream';
import { browserTimers, type Timers } from './timers';

export { eventsPath, eventSourceClosed, type EventSourceLike } from './live-source';

export const fullReloadMilliseconds = 5_000;

export interface LiveEventHandlers {
  refresh(mode: RefreshMode): void;
  setConnected(connected: boolean): void;
  /** The streamed messages of one frame, each message's newest version, in the order to apply them. */
  taskStream(events: TaskStreamEvent[]): void;
}

/** The live reader's thread as the page talks to it. */
export interface LiveReaderPort {
  postMessage(order: LiveReaderOrder): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<LiveReaderAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface LiveEventOptions {
  /** Reads the stream on the page's thread from the sources this makes, without a reader thread. */
  createSource?: (url: string) => EventSourceLike;
  /** Starts the reader's thread; null where none can run. */
  startReader?: () => LiveReaderPort | null;
  timers?: Timers;
  frames?: FrameClock;
  foldMilliseconds?: number;
  reloadMilliseconds?: number;
  reconnectFirstDelayMilliseconds?: number;
  reconnectMaxDelayMilliseconds?: number;
}

export interface LiveEventStream {
  close(): void;
}

function startReaderThread(): LiveReaderPort | null {
  if (typeof Worker !== 'function') return null;
  try {
    return new Worker(new URL('./live-source.worker.ts', import.meta.url), { type: 'module', name: 'live-reader' });
  } catch {
    return null;
  }
}

interface Reader {
  applied(lostStep: boolean): void;
  close(): void;
}

export function openLiveEvents(handlers: LiveEventHandlers, options: LiveEventOptions = {}): LiveEventStream {
  const timers = options.timers ?? browserTimers;
  const delays = {
    reconnectFirstDelayMilliseconds: options.reconnectFirstDelayMilliseconds,
    reconnectMaxDelayMilliseconds: options.reconnectMaxDelayMilliseconds,
  };
  const folder = createNoticeFolder(handlers.refresh, { foldMilliseconds: options.foldMilliseconds ?? noticeFoldMilliseconds, timers });
  const decoder = createMessageDecoder();
  let closed = false;
  let reader: Reader | null = null;

  // One update is with the page at a time; it is applied at once if the page has drawn a frame
  // since the last, or else just after the next frame is drawn, and only then does the reader send
  // the next, holding whatever arrived meanwhile as each message's newest version. So the page
  // draws at most one update a frame, and a stream that keeps to its pace is shown in the frame
  // after each delta, the parses an update asks for mostly back in time for it.
  const frame = createFrameBatch<StreamUpdate[]>((batches) => {
    const events: TaskStreamEvent[] = [];
    let lostStep = false;
    for (const { taskID, sessionID, runAfter, update } of batches.flat()) {
      try {
        events.push({ taskID, sessionID, runAfter, message: decoder.decode(update) });
      } catch {
        lostStep = true;
      }
    }
    if (lostStep) {
      // The reader sends every message whole from now on; the reload brings what was missed.
      decoder.clear();
      folder.notice('full');
    }
    if (events.length > 0) handlers.taskStream(events);
    reader?.applied(lostStep);
  }, options.frames ?? pacedFrames());

  const receive = (output: LiveOutput) => {
    if (closed) return;
    if (output.kind === 'connected') {
      handlers.setConnected(true);
      folder.notice('full');
    } else if (output.kind === 'notice') folder.notice(output.mode);
    else if (output.kind === 'lost') handlers.setConnected(false);
    else frame.push(output.updates);
  };

  const readOnPage = (createSource: (url: string) => EventSourceLike) => {
    reader = openLiveSource(receive, { createSource, timers, ...delays });
  };

  const readOnThread = (port: LiveReaderPort) => {
    let given = false;
    // Where the thread has no event source, or it fails, the page reads the stream itself.
    const giveUp = () => {
      if (given || closed) return;
      given = true;
      port.terminate();
      readOnPage((url) => new EventSource(url));
    };
    port.onmessage = (event) => {
      if (given) return;
      if (event.data.kind === 'unavailable') giveUp();
      else receive(event.data);
    };
    port.onerror = giveUp;
    port.postMessage({ kind: 'open', ...delays });
    reader = {
      applied: (lostStep) => {
        if (!given) port.postMessage({ kind: 'applied', lostStep });
      },
      close: () => {
        if (given) return;
        given = true;
        port.postMessage({ kind: 'close' });
        port.terminate();
      },
    };
  };

  if (options.createSource) readOnPage(options.createSource);
  else {
    const port = (options.startReader ?? startReaderThread)();
    if (port) readOnThread(port);
    else readOnPage((url) => new EventSource(url));
  }

  const interval = timers.setInterval(() => handlers.refresh('full'), options.reloadMilliseconds ?? fullReloadMilliseconds);

  return {
    close() {
      if (closed) return;
      closed = true;
      folder.close();
      frame.close();
      timers.clearInterval(interval);
      reader?.close();
      reader = null;
    },
  };
}
