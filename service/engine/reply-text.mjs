// What the simulated engine answers: a short, plausible reply built from the request, long enough
// to show streaming.

export function firstLine(text) {
  return String(text).split('\n').map((line) => line.trim()).find((line) => line !== '') ?? '';
}

export function replyFor(request) {
  const topic = firstLine(request).slice(0, 60);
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
