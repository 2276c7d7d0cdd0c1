import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { type LatestAnswer, useLatestAnswer } from './use-latest-answer';

/** Reads whose answers the test gives, by question, and every render's answer as the view saw it. */
function harness() {
  const pending = new Map<string, { answer: (value: string) => void; fail: () => void; signal: AbortSignal }>();
  const seen: LatestAnswer<string>[] = [];
  function Probe({ question, scope = 'one subject' }: { question: string | null; scope?: string }) {
    seen.push(
      useLatestAnswer(
        question,
        (signal) => new Promise<string>((answer, fail) => pending.set(question!, { answer, fail: () => fail(new Error('no')), signal })),
        scope,
      ),
    );
    return null;
  }
  return { pending, seen, Probe };
}

describe('the latest answer of a read', () => {
  it('is under way from the very render that asks, and answered once its own answer arrives', async () => {
    const { pending, seen, Probe } = harness();
    const view = render(<Probe question={null} />);
    expect(seen.at(-1)).toEqual({ value: null, answered: true, failed: false });
    const before = seen.length;
    view.rerender(<Probe question="a" />);
    expect(seen[before]).toEqual({ value: null, answered: false, failed: false });
    await act(async () => pending.get('a')!.answer('A'));
    expect(seen.at(-1)).toEqual({ value: 'A', answered: true, failed: false });

    // A new question keeps the last value but is under way at once; the earlier read is aborted.
    const asked = seen.length;
    view.rerender(<Probe question="b" />);
    expect(seen[asked]).toEqual({ value: 'A', answered: false, failed: false });
    await act(async () => pending.get('b')!.fail());
    expect(seen.at(-1)).toEqual({ value: 'A', answered: true, failed: true });
  });

  it('ignores the answer of a question no longer asked', async () => {
    const { pending, seen, Probe } = harness();
    const view = render(<Probe question="a" />);
    view.rerender(<Probe question="b" />);
    expect(pending.get('a')!.signal.aborted).toBe(true);
    await act(async () => pending.get('a')!.answer('stale'));
    expect(seen.at(-1)).toEqual({ value: null, answered: false, failed: false });
    await act(async () => pending.get('b')!.answer('B'));
    expect(seen.at(-1)).toEqual({ value: 'B', answered: true, failed: false });
  });

  it("never shows one subject's answer for another, while it is read or after its read failed", async () => {
    const { pending, seen, Probe } = harness();
    const view = render(<Probe question="a" scope="A" />);
    await act(async () => pending.get('a')!.answer('A'));
    view.rerender(<Probe question="b" scope="B" />);
    expect(seen.at(-1)).toEqual({ value: null, answered: false, failed: false });
    await act(async () => pending.get('b')!.fail());
    expect(seen.at(-1)).toEqual({ value: null, answered: true, failed: true });
  });
});
