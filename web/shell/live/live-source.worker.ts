// The live reader's thread: holds the service's event stream (see live-source.ts) and hands the
// page its notices and, once a frame at most, the streamed messages' changes.
import { type EventSourceLike, type LiveOutput, type LiveSource, openLiveSource } from './live-source';
import type { LiveReaderAnswer, LiveReaderOrder } from './live-reader-protocol';

const post = (answer: LiveReaderAnswer) => self.postMessage(answer);
let source: LiveSource | null = null;

self.onmessage = (event: MessageEvent<LiveReaderOrder>) => {
  const order = event.data;
  if (order.kind === 'open') {
    source?.close();
    if (typeof EventSource !== 'function') {
      post({ kind: 'unavailable' });
      return;
    }
    source = openLiveSource((output: LiveOutput) => post(output), {
      createSource: (url) => new EventSource(url) as EventSourceLike,
      timers: {
        setTimeout: (callback, ms) => setTimeout(callback, ms),
        clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
        setInterval: (callback, ms) => setInterval(callback, ms),
        clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
      },
      reconnectFirstDelayMilliseconds: order.reconnectFirstDelayMilliseconds,
      reconnectMaxDelayMilliseconds: order.reconnectMaxDelayMilliseconds,
    });
  } else if (order.kind === 'applied') {
    source?.applied(order.lostStep);
  } else {
    source?.close();
    source = null;
  }
};
