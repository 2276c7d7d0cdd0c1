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

/**
 * The reply to a request. `heard` holds the answers the person gave to the run's questions
 * ({question, answer}); the reply quotes them, as the work it describes followed them.
 */
export function replyFor(request, heard = []) {
  const topic = quotedTopic(request);
  return [
    `收到：「${topic}」。`,
    '',
    ...(heard.length > 0 ? [heardNote(heard), ''] : []),
    '我先梳理了需求和相关文件，然后按步骤完成了处理：',
    '1. 确认了目标和验收条件；',
    '2. 完成了所需的修改，并保持了现有行为；',
    '3. 运行了相关检查，结果正常。',
    '',
    '如需调整，可以继续发送补充说明。',
  ].join('\n');
}

/** The answers a run was given, quoted as its reply goes on with them. */
export function heardNote(heard) {
  const line = ({ question, answer }) => `- ${question.trim() === '' ? '' : `${quotedTopic(question)} `}回答：「${quotedTopic(answer)}」`;
  return ['按你的回答继续：', ...heard.map(line)].join('\n');
}

/** `text` followed by the answers a run was given, when it was given any. */
export function withHeard(text, heard) {
  return heard.length > 0 ? `${text}\n\n${heardNote(heard)}` : text;
}

/**
 * The rest of a reply that `heardNow` was answered while it was held, after `sent` (the text
 * streamed so far, of a reply to `prompt` that had heard `heard`; `unsent` the text still to
 * come): the answers stand where a reply that had them from the start quotes them when the text
 * has not gone past that place, else at the end.
 */
export function restOfReply({ prompt, sent, unsent, heard, heardNow }) {
  const fuller = replyFor(prompt, [...heard, ...heardNow]);
  return fuller.startsWith(sent) ? fuller.slice(sent.length) : withHeard(unsent, heardNow);
}

/**
 * What a refused approval asked to do, in a few words: its kind and its command (else its
 * patterns, else the first line of its diff).
 */
export function refusedAction(approval) {
  const metadata = approval?.metadata ?? {};
  const patterns = Array.isArray(approval?.patterns) ? approval.patterns.filter((each) => typeof each === 'string') : [];
  const detail = typeof metadata.command === 'string' && metadata.command.trim() !== '' ? metadata.command
    : patterns.length > 0 ? patterns.join('、') : String(metadata.diff ?? '');
  const topic = quotedTopic(detail);
  const permission = String(approval?.permission ?? '');
  return topic === '' ? permission : `${permission}「${topic}」`;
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
