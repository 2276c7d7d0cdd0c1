// jsdom runs no workers: in tests the markdown thread's work is done where it is asked, at once, so
// that a component test draws a block from its tree in its first render as a kept answer would.
// Each test gets a drawing queue and a queue of work ahead of need of its own: the timers an earlier
// test left may be gone.
import { beforeEach } from 'vitest';

import { createDrawingQueue, replaceDrawingQueue } from '../drawing-queue';
import { parseRequest } from '../markdown-parse';
import { replaceMarkdownParser, type MarkdownParser } from '../markdown-parse-client';
import { createTaskSlices, replaceTaskSlices } from '../task-slices';

export const inProcessParser: MarkdownParser = {
  cached: (request) => parseRequest(request),
  parse(request, done) {
    done(parseRequest(request));
    return { cancel: () => undefined, setInView: () => undefined };
  },
  warm: () => undefined,
};

replaceMarkdownParser(inProcessParser);
beforeEach(() => {
  replaceDrawingQueue(createDrawingQueue());
  replaceTaskSlices(createTaskSlices());
});
