import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { activityErrorCode, activityLabel, createLocalFileActivity } from './local-file-activity';
import { manualClock } from '../shell/test-support/manual-clock';

describe('activity labels and codes', () => {
  it.each([
    ['C:\\Users\\me\\report.docx', 'report.docx'],
    ['docs//plan.md/', 'plan.md'],
    ['C:', undefined],
    ['d:\\', undefined],
    ['.', undefined],
    ['a/..', undefined],
    ['  \u202eevil\u202c.txt ', 'evil.txt'],
    ['a\u0000b\u001f\u007fc\u202a\u2066d\u2069.txt', 'abcd.txt'],
    // Only controls and bidirectional formatting go; the rest is the name's, shown when drawn.
    ['葛\u{E0100}飾\u200B\u2800\u2800\u3164\u00AD\u0085.pdf', '葛\u{E0100}飾\u200B\u2800\u2800\u3164\u00AD\u0085.pdf'],
    ['\u3000\u3000第一章.txt', '第一章.txt'],
    ['x'.repeat(200), 'x'.repeat(80)],
    ['', undefined],
  ])('%j is labelled %j', (name, label) => expect(activityLabel(name)).toBe(label));

  it.each([
    [Object.assign(new Error('文件已被修改'), { code: 'office_changed' }), 'office_changed'],
    [new Error('office_path'), 'office_path'],
    [new Error('boom'), 'office_unavailable'],
    ['office_busy', 'office_busy'],
    ['office_cached_formulas', 'office_unavailable'],
    [{ code: 7, message: 'office_page' }, 'office_page'],
    [null, 'office_unavailable'],
  ])('%j is recorded as %s', (error, code) => expect(activityErrorCode(error)).toBe(code));
});

describe('the local file activity list', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('makes room for a 33rd entry: a completed one first, else the oldest running one', () => {
    const activity = createLocalFileActivity();
    const ids = Array.from({ length: 32 }, (_, index) => activity.begin('file-read', `f${index}`));
    activity.begin('file-read', 'f32');
    expect(activity.getSnapshot().map((entry) => entry.id)).not.toContain(ids[0]);
    activity.fail(ids[5]!, new Error('x'));
    activity.finish(ids[9]!);
    activity.begin('file-save', 'f33');
    const left = activity.getSnapshot().map((entry) => entry.id);
    expect(left).toHaveLength(32);
    expect(left).not.toContain(ids[9]);
    expect(left).toContain(ids[5]);
  });

  it('publishes a new frozen list per change, removes completed entries after the delay and keeps failed ones', () => {
    const clock = manualClock();
    const activity = createLocalFileActivity({ completedMilliseconds: 2000, clock });
    const seen: number[] = [];
    activity.subscribe(() => seen.push(activity.getSnapshot().length));
    const done = activity.begin('file-read', 'a.txt');
    const failed = activity.begin('file-save', 'b.txt');
    const before = activity.getSnapshot();
    activity.finish(done);
    activity.fail(failed, { code: 'office_changed' });
    expect(Object.isFrozen(activity.getSnapshot())).toBe(true);
    expect(activity.getSnapshot()).not.toBe(before);
    clock.advance(1999);
    expect(activity.getSnapshot()).toHaveLength(2);
    clock.advance(1);
    expect(activity.getSnapshot()).toEqual([
      expect.objectContaining({ id: failed, state: 'failed', errorCode: 'office_changed', label: 'b.txt', startedAt: clock.now() - 2000 }),
    ]);
    expect(seen).toEqual([1, 2, 2, 2, 1]);
  });

  it('ignores finish and fail of a removed or settled entry', () => {
    const activity = createLocalFileActivity();
    const id = activity.begin('file-read', 'a');
    activity.dismiss(id);
    activity.finish(id);
    expect(activity.getSnapshot()).toEqual([]);
    const other = activity.begin('file-read', 'b');
    activity.finish(other);
    activity.fail(other, new Error('late'));
    expect(activity.getSnapshot()[0]?.state).toBe('completed');
  });

  it('runs work: returns its result, rethrows its very error', async () => {
    const activity = createLocalFileActivity();
    await expect(activity.run('file-read', 'a', async () => 42)).resolves.toBe(42);
    const failure = new Error('gone');
    await expect(activity.run('file-save', 'b', async () => Promise.reject(failure))).rejects.toBe(failure);
    expect(activity.getSnapshot().map((entry) => entry.state)).toEqual(['completed', 'failed']);
    activity.clear();
    vi.advanceTimersByTime(5000);
    expect(activity.getSnapshot()).toEqual([]);
  });
});
