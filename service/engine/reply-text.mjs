// What the simulated engine answers: a short, plausible reply built from the request, long enough
// to show streaming.

export function firstLine(text) {
  return String(text).split('\n').map((line) => line.trim()).find((line) => line !== '') ?? '';
}

const TOPIC_LIMIT = 60;
// Where a shortened request may end: after a space or a punctuation mark, Chinese or Latin.
const PHRASE_END = /[\s，。、；：！？,.;:!?）)」』]/u;

/**
 * The request's first line as the reply quotes it: whole when short, else shortened at the last
 * phrase end within the limit (or at the limit when the line has none) and marked with "…".
 * Counted in code points, so no character is cut in half.
 */
export function quotedTopic(request, limit = TOPIC_LIMIT) {
  const characters = [...firstLine(request)];
  if (characters.length <= limit) return characters.join('');
  let end = limit - 1;
  for (let index = end; index > limit / 2; index -= 1) {
    if (PHRASE_END.test(characters[index - 1])) {
      end = index;
      break;
    }
  }
  return `${characters.slice(0, end).join('').replace(/[\s，、；：,;:]+$/u, '')}…`;
}

export function replyFor(request) {
  const topic = quotedTopic(request);
  return [
    `收到：「${topic}」。`,
    '',
    '我先梳理了需求和相关文件，然后按步骤完成了处理：',
    '1. 确认了目标和验收条件；',
    '2. 完成了所需的修改，并保持了现有行为；',
    '3. 运行了相关检查，结果正常。',
    '',
    '如需调整，可以继续发送补充说明。',
  ].join('\n');
}

/** Splits a text into the pieces a stream delivers, by code points. */
export function streamPieces(text, size) {
  const characters = [...text];
  const pieces = [];
  for (let start = 0; start < characters.length; start += size) pieces.push(characters.slice(start, start + size).join(''));
  return pieces;
}

/** The text of a task's latest reply, whole (empty when its last message is not a reply). */
export function lastReply(task) {
  const last = task?.messages.at(-1);
  return last?.role === 'assistant' ? last.text : '';
}
