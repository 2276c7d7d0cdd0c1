// A read asked anew whenever its question changes (a key that names everything the read depends
// on), each earlier read aborted. Whether the answer on screen answers the question asked now is
// known in the very render that asks it: a view never shows a moment between two reads in which it
// looks neither busy nor answered. An answer is kept while a newer question of the same subject
// (its scope: the same conversation's tasks, the same project) is read or after that read failed,
// and never shown for another subject.
import { useEffect, useState } from 'react';

export interface LatestAnswer<T> {
  /** The value of the latest read of this scope that succeeded. */
  value: T | null;
  /** The question asked now has been answered (or has failed). */
  answered: boolean;
  /** The question asked now failed. */
  failed: boolean;
}

interface Answered<T> {
  question: string;
  scope: string;
  value: T | null;
  failed: boolean;
}

/**
 * `question` null asks nothing: the answer is then neither under way nor failed. `scope` names the
 * subject of the question (the question itself names more: a revision, a refresh count).
 */
export function useLatestAnswer<T>(question: string | null, read: (signal: AbortSignal) => Promise<T>, scope: string): LatestAnswer<T> {
  const [answer, setAnswer] = useState<Answered<T> | null>(null);
  useEffect(() => {
    if (question === null) return undefined;
    const controller = new AbortController();
    read(controller.signal).then(
      (value) => {
        if (!controller.signal.aborted) setAnswer({ question, scope, value, failed: false });
      },
      () => {
        if (!controller.signal.aborted) setAnswer((last) => ({ question, scope, value: last?.scope === scope ? last.value : null, failed: true }));
      },
    );
    return () => controller.abort();
    // The question names everything the read depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [question]);
  const current = question !== null && answer?.question === question;
  const value = answer?.scope === scope ? answer.value : null;
  return { value, answered: question === null || current, failed: current && answer.failed };
}
