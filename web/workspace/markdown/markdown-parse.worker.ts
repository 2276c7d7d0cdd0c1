// The markdown thread: parses the batches the page sends, one request after another, and sends the
// answers back as they are done, gathered: at most one message per few milliseconds of work, so a
// batch of many small blocks costs the page few messages while the page still sees the thread move
// on from each long one (markdown-parse-client.ts measures its deadline from the last message).
import { parseRequest } from './markdown-parse';
import type { ParseAnswer, ParseAnswers, ParseBatch } from './parse-request';

/** The longest a done answer waits for others before it is sent. */
const GATHER_MS = 8;

self.onmessage = ({ data }: MessageEvent<ParseBatch>) => {
  let answers: ParseAnswer[] = [];
  let sentAt = performance.now();
  const send = () => {
    self.postMessage({ answers } satisfies ParseAnswers);
    answers = [];
    sentAt = performance.now();
  };
  for (const { id, ...request } of data.batch) {
    answers.push({ id, tree: parseRequest(request) });
    if (performance.now() - sentAt >= GATHER_MS) send();
  }
  if (answers.length > 0) send();
};
