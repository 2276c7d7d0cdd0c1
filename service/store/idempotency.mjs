// Writes that the page may repeat carry a request id (`requestID`, `operationID`); the answer of
// the first is kept so that a repetition changes nothing twice and gets the same answer.

const KEPT_ANSWERS = 1000;
const REQUEST_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isRequestID(value) {
  return typeof value === 'string' && REQUEST_ID.test(value);
}

/** The kept answer of a write, or undefined when it has not been carried out. */
export function recallAnswer(record, key) {
  return record.completedRequests[key]?.answer;
}

export function rememberAnswer(record, key, answer, at) {
  const answers = record.completedRequests;
  answers[key] = { answer, at };
  const keys = Object.keys(answers);
  if (keys.length > KEPT_ANSWERS) {
    keys.sort((a, b) => (answers[a].at < answers[b].at ? -1 : 1));
    for (const old of keys.slice(0, keys.length - KEPT_ANSWERS)) delete answers[old];
  }
}
