// The snapshot reader's thread: parses each read and answers with its delta against the read the
// page holds (see snapshot-delta.ts).
import { type ReaderRequest, createReadComparer } from './snapshot-delta';

const answer = createReadComparer();

self.onmessage = (event: MessageEvent<ReaderRequest>) => {
  const reply = answer(event.data);
  if (reply) self.postMessage(reply);
};
