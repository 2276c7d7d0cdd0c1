// The markdown thread: parses the batches the page sends and answers as it goes (thread-answers.ts).
import { parseRequest } from './markdown-parse';
import type { ParseAnswers, ParseBatch } from './parse-request';
import { answerBatch } from './thread-answers';

self.onmessage = ({ data }: MessageEvent<ParseBatch>) => {
  answerBatch(data.batch, parseRequest, (message: ParseAnswers) => self.postMessage(message));
};
