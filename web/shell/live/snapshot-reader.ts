// Reads the large snapshot off the page's thread: a worker fetches it (or takes the text), parses
// it and compares it with the previous read, and the page rebuilds the read from the delta and its
// own copy of the previous read, reusing every unchanged record (snapshot-delta.ts). Where no
// worker can run, or it fails or does not answer in time, the caller reads on the page as before.
import { DEFAULT_READ_TIMEOUT_MS, TIMEOUT_TEXT, readReply } from '../api';
import { apiURL } from '../api-headers';
import { t } from '../messages';
import { type FetchFailure, type FetchOrder, type ReaderAnswer, type ReaderRequest, applySnapshotDelta } from './snapshot-delta';

/** What a read gives for a text equal to that of the last read taken in, when asked to skip it. */
export const unchangedRead = Symbol('unchanged read');

/** The worker could not give the read (it failed or did not answer): the caller reads it itself. */
export class ReaderUnavailable extends Error {}

export interface SnapshotReader {
  /**
   * The parsed text; `unchangedRead` when `skipUnchanged` is set and the text equals that of the
   * last read taken in. Rejects with `ReaderUnavailable` when the worker cannot give it.
   */
  read(text: string, skipUnchanged?: boolean): Promise<unknown>;
  /**
   * `read` of the service's reply to a GET of `path` (a POST with `body`), fetched by the worker.
   * A refused or failed fetch rejects as `apiRequest` would (an `ApiError` with the status, the
   * time-out text, or the network failure).
   */
  fetchRead(path: string, skipUnchanged?: boolean, options?: { body?: unknown; limitMilliseconds?: number }): Promise<unknown>;
  /** A read the page parsed itself, to be compared with by the next read. */
  adopt(text: string, value: unknown): void;
  close(): void;
}

interface Port {
  postMessage(request: ReaderRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<ReaderAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface SnapshotReaderOptions {
  startWorker?: () => Port;
  limitMilliseconds?: number;
}

// The worker's own fetch gives up at the limit; the page waits a little longer for that answer.
const ANSWER_MARGIN_MS = 1_000;

function startSnapshotWorker(): Port {
  return new Worker(new URL('./snapshot-reader.worker.ts', import.meta.url), { type: 'module', name: 'snapshot-reader' });
}

function fetchFailure(failure: FetchFailure): Error {
  if (failure.kind === 'failed') return failure.timedOut ? new Error(t(TIMEOUT_TEXT)) : new TypeError(failure.message);
  try {
    readReply({ status: failure.status, ok: false, text: failure.text });
  } catch (refusal) {
    return refusal as Error;
  }
  return new Error(t('请求失败'));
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

  const ask = (text: ReaderRequest['text'], skipUnchanged: boolean, waitMilliseconds: number): Promise<unknown> => {
    if (closed) return Promise.reject(new ReaderUnavailable('the snapshot reader is closed'));
    const token = (lastToken += 1);
    const base = held;
    // Until this answer is taken in, no later read may build on either copy.
    held = null;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => settle(null), waitMilliseconds);
      const settle = (answer: ReaderAnswer | null) => {
        clearTimeout(timer);
        waiting.delete(token);
        if (answer && (answer.unchanged || answer.failure) && base !== null) {
          // The worker still holds the base read, so the next read compares with it again.
          held = base;
        }
        if (answer?.failure) {
          reject(fetchFailure(answer.failure));
          return;
        }
        if (answer?.unchanged && base !== null) {
          resolve(unchangedRead);
          return;
        }
        try {
          if (answer?.delta == null) throw new ReaderUnavailable('the snapshot reader gave no answer');
          const value = applySnapshotDelta(base?.value ?? null, answer.delta);
          held = { token, value };
          resolve(value);
        } catch (failure) {
          reject(failure instanceof ReaderUnavailable ? failure : new ReaderUnavailable(String(failure)));
        }
      };
      waiting.set(token, settle);
      port.postMessage({ token, text, base: base?.token ?? null, answer: true, skipUnchanged });
    });
  };

  return {
    read: (text, skipUnchanged = false) => ask(text, skipUnchanged, limit),
    fetchRead(path, skipUnchanged = false, { body, limitMilliseconds = limit } = {}) {
      const order: FetchOrder = { fetch: apiURL(path), limitMilliseconds };
      if (body !== undefined) order.body = body;
      return ask(order, skipUnchanged, limitMilliseconds + ANSWER_MARGIN_MS);
    },
    adopt(text, value) {
      if (closed || typeof value !== 'object' || value === null || Array.isArray(value)) return;
      const token = (lastToken += 1);
      held = { token, value: value as Record<string, unknown> };
      port.postMessage({ token, text, base: null, answer: false });
    },
    close() {
      closed = true;
      failAll();
      port.terminate();
    },
  };
}
