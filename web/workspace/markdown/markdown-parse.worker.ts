// The markdown thread: parses what the page asks, one request at a time (markdown-parse-client.ts).
import { parseRequest, type ParseAnswer, type ParseMessage } from './markdown-parse';

self.onmessage = ({ data }: MessageEvent<ParseMessage>) => {
  const { id, ...request } = data;
  self.postMessage({ id, tree: parseRequest(request) } satisfies ParseAnswer);
};
