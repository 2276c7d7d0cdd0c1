// Reads the large snapshot off the page's thread: the text is parsed and compared with the
// previous read by a worker, and the page rebuilds the read from the delta and its own copy of the
// previous read, reusing every unchanged record (snapshot-delta.ts). Where no worker can run, or
// it fails or does not answer in time, the caller parses on the page as before.
import { DEFAULT_READ_TIMEOUT_MS } from '../api';
import { type ReaderAnswer, type ReaderRequest, applySnapshotDelta } from './snapshot-delta';

/** What `read` gives for a read whose text equals the last one taken in, when asked to skip it. */
export const unchangedRead = Symbol('unchanged read');

export interface SnapshotReader {
  /**
   * The parsed read (a text, or a reply's bytes, which are handed over to the worker and can no
   * longer be read here); `unchangedRead` when `skipUnchanged` is set and the text equals that of
   * the last read taken in. Rejects when the worker cannot give it (the caller then parses itself).
   */
  read(text: string | ArrayBuffer, skipUnchanged?: boolean): Promise<unknown>;
  /** A read the page parsed itself, to be compared with by the next read. */
  adopt(text: string, value: unknown): void;
  close(): void;
}

interface Port {
  postMessage(request: ReaderRequest, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ReaderAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface SnapshotReaderOptions {
  startWorker?: () => Port;
  limitMilliseconds?: number;
}

function startSnapshotWorker(): Port {
  return new Worker(new URL('./snapshot-reader.worker.ts', import.meta.url), { type: 'module', name: 'snapshot-reader' });
}

/** A reader, or null where the page cannot start workers. */
export function createSnapshotReader(options: SnapshotReaderOptions = {}): SnapshotReader | null {
  let port: Port;
  try {
    if (!options.startWorker && typeof Worker !== 'function') return null;
    port = (options.startWorker ?? startSnapshotWorker)();
  } catch {
    return null;
  }
  const limit = options.limitMilliseconds ?? DEFAULT_READ_TIMEOUT_MS;
  const waiting = new Map<number, (answer: ReaderAnswer | null) => void>();
  let lastToken = 0;
  // The read both sides hold: the page's copy and the token the worker knows it by.
  let held: { token: number; value: Record<string, unknown> } | null = null;
  let closed = false;

  const failAll = () => {
    held = null;
    for (const settle of waiting.values()) settle(null);
    waiting.clear();
  };
  port.onmessage = (event) => waiting.get(event.data.token)?.(event.data);
  port.onerror = failAll;

  return {
    read(text, skipUnchanged = false) {
      if (closed) return Promise.reject(new Error('the snapshot reader is closed'));
      const token = (lastToken += 1);
      const base = held;
      // Until this answer is taken in, no later read may build on either copy.
      held = null;
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => settle(null), limit);
        const settle = (answer: ReaderAnswer | null) => {
          clearTimeout(timer);
          waiting.delete(token);
          try {
            if (answer?.unchanged && base !== null) {
              // The worker still holds the base read, so the next read compares with it again.
              held = base;
              resolve(unchangedRead);
              return;
            }
            if (answer?.delta == null) throw new Error('the snapshot reader gave no answer');
            const value = applySnapshotDelta(base?.value ?? null, answer.delta);
            held = { token, value };
            resolve(value);
          } catch (failure) {
            reject(failure);
          }
        };
        waiting.set(token, settle);
        const request: ReaderRequest = { token, text, base: base?.token ?? null, answer: true, skipUnchanged };
        port.postMessage(request, typeof text === 'string' ? [] : [text]);
      });
    },
    adopt(text, value) {
      if (closed || typeof value !== 'object' || value === null || Array.isArray(value)) return;
      const token = (lastToken += 1);
      held = { token, value: value as Record<string, unknown> };
      const request: ReaderRequest = { token, text, base: null, answer: false };
      port.postMessage(request, []);
    },
    close() {
      closed = true;
      failAll();
      port.terminate();
    },
  };
}
