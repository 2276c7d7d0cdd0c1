// The markdown thread: parses what the page asks, one request at a time (markdown-parse-client.ts).
import { parseRequest } from './markdown-parse';
import type { ParseAnswer, ParseMessage } from './parse-request';

self.onmessage = ({ data }: MessageEvent<ParseMessage>) => {
  const { id, ...request } = data;
  self.postMessage({ id, tree: parseRequest(request) } satisfies ParseAnswer);
};
