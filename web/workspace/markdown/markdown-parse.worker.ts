// The markdown thread: parses the batches the page sends and answers as it goes (thread-answers.ts).
import { parseRequest } from './markdown-parse';
import type { ParseAnswers, ParseBatch, ThreadMessage } from './parse-request';
import { answerBatch } from './thread-answers';

self.onmessage = ({ data }: MessageEvent<ParseBatch>) => {
  answerBatch(data.batch, parseRequest, (message: ParseAnswers) => self.postMessage(message));
};
// The page counts a batch's time from here: loading the parser is no part of any text's parse.
self.postMessage({ ready: true } satisfies ThreadMessage);
