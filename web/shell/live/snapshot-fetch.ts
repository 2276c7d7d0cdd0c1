// The reader's thread fetches the snapshot itself: the reply of megabytes is received, decoded and
// parsed there, and neither its bytes nor its text ever reach the page's thread (where even the
// browser's own bookkeeping of so large a reply would hold the page). A refusal or a failure
// crosses back as it came, for the page to report as any failed request.
import { API_HEADERS } from '../api-headers';
import type { FetchFailure, FetchOrder, ReaderAnswer, ReaderRequest } from './snapshot-delta';

type Compare = (request: ReaderRequest & { text: string }) => ReaderAnswer | null;

async function fetchText(order: FetchOrder, fetcher: typeof fetch): Promise<{ text: string } | FetchFailure> {
  try {
    const init: RequestInit = { method: 'GET', credentials: 'same-origin', headers: { ...API_HEADERS }, signal: AbortSignal.timeout(order.limitMilliseconds) };
    if (order.body !== undefined) {
      init.method = 'POST';
      init.body = JSON.stringify(order.body);
    }
    const reply = await fetcher(order.fetch, init);
    const text = await reply.text();
    return reply.ok ? { text } : { kind: 'refused', status: reply.status, text };
  } catch (failure) {
    const timedOut = failure instanceof DOMException && failure.name === 'TimeoutError';
    return { kind: 'failed', timedOut, message: failure instanceof Error ? failure.message : String(failure) };
  }
}

/** Answers each request in the order it came, fetching the text first where it is asked to. */
export function createFetchingReader(compare: Compare, fetcher: typeof fetch = (...call) => fetch(...call)) {
  let queue = Promise.resolve<unknown>(undefined);
  return (request: ReaderRequest): Promise<ReaderAnswer | null> => {
    const answered = queue.then(async () => {
      const { text } = request;
      if (typeof text === 'string') return compare({ ...request, text });
      const fetched = await fetchText(text, fetcher);
      if ('kind' in fetched) return { token: request.token, delta: null, failure: fetched };
      return compare({ ...request, text: fetched.text });
    });
    queue = answered.catch(() => undefined);
    return answered;
  };
}
