// A read asked anew whenever its question changes (a key that names everything the read depends
// on), each earlier read aborted. Whether the answer on screen answers the question asked now is
// known in the very render that asks it: a view never shows a moment between two reads in which it
// looks neither busy nor answered.
import { useEffect, useState } from 'react';

export interface LatestAnswer<T> {
  /** The value of the latest read that succeeded, whatever it asked. */
  value: T | null;
  /** The question asked now has been answered (or has failed). */
  answered: boolean;
  /** The question asked now failed. */
  failed: boolean;
}

interface Answered<T> {
  question: string;
  value: T | null;
  failed: boolean;
}

/** `question` null asks nothing: the answer is then neither under way nor failed. */
export function useLatestAnswer<T>(question: string | null, read: (signal: AbortSignal) => Promise<T>): LatestAnswer<T> {
  const [answer, setAnswer] = useState<Answered<T> | null>(null);
  useEffect(() => {
    if (question === null) return undefined;
    const controller = new AbortController();
    read(controller.signal).then(
      (value) => {
        if (!controller.signal.aborted) setAnswer({ question, value, failed: false });
      },
      () => {
        if (!controller.signal.aborted) setAnswer((last) => ({ question, value: last?.value ?? null, failed: true }));
      },
    );
    return () => controller.abort();
    // The question names everything the read depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [question]);
  const current = question !== null && answer?.question === question;
  return { value: answer?.value ?? null, answered: question === null || current, failed: current && answer.failed };
}
