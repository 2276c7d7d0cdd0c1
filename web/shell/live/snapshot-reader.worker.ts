// The snapshot reader's thread: fetches or takes each read, parses it and answers with its delta
// against the read the page holds (see snapshot-delta.ts and snapshot-fetch.ts).
import { type ReaderRequest, createReadComparer } from './snapshot-delta';
import { createFetchingReader } from './snapshot-fetch';

const answer = createFetchingReader(createReadComparer());

self.onmessage = (event: MessageEvent<ReaderRequest>) => {
  void answer(event.data).then((reply) => {
    if (reply) self.postMessage(reply);
  });
};
