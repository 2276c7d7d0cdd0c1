// jsdom runs no workers: in tests the markdown thread's work is done where it is asked, at once, so
// that a component test draws a block from its tree in its first render as a kept answer would.
import { parseRequest } from '../markdown-parse';
import { replaceMarkdownParser, type MarkdownParser } from '../markdown-parse-client';

export const inProcessParser: MarkdownParser = {
  cached: (request) => parseRequest(request),
  parse(request, done) {
    done(parseRequest(request));
    return () => undefined;
  },
};

replaceMarkdownParser(inProcessParser);
