import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { StopState } from './stop-control';
import { type StopClock, type StopEvent, noStop, stopReducer, useStopControl } from './use-stop-control';
import { TASK_ID, USER, task } from '../records/test-support/test-fixtures';

describe('stop phases', () => {
  const on = (phase: 'sending' | 'confirming' | 'retry', key = 'k'): StopState => ({ phase, key });
  it.each<[string, StopState, StopEvent, StopState]>([
    ['a stop from none sends', noStop, { type: 'stop-sent', key: 'k' }, on('sending')],
    ['a stop from retry sends again', on('retry'), { type: 'stop-sent', key: 'k' }, on('sending')],
    ['a stop while sending is not sent twice', on('sending'), { type: 'stop-sent', key: 'k' }, on('sending')],
    ['a stop while confirming is not sent', on('confirming'), { type: 'stop-sent', key: 'k' }, on('confirming')],
    ['a stop of another run starts anew', on('confirming', 'old'), { type: 'stop-sent', key: 'k' }, on('sending')],
    ['an accepted stop waits for confirmation', on('sending'), { type: 'stop-answered', key: 'k', ok: true }, on('confirming')],
    ['a failed stop may be retried', on('sending'), { type: 'stop-answered', key: 'k', ok: false }, on('retry')],
    ["another run's answer changes nothing", on('sending'), { type: 'stop-answered', key: 'old', ok: true }, on('sending')],
    ['an unconfirmed stop may be retried', on('confirming'), { type: 'confirmation-timed-out', key: 'k' }, on('retry')],
    ['a time-out while sending changes nothing', on('sending'), { type: 'confirmation-timed-out', key: 'k' }, on('sending')],
  ])('%s', (_name, state, event, next) => {
    expect(stopReducer(state, event)).toEqual(next);
  });
});

describe('useStopControl', () => {
  function manualClock() {
    const timers = new Map<number, { run: () => void; at: number }>();
    let now = 0;
    let next = 1;
    const clock: StopClock = {
      setTimeout: (run, ms) => {
        timers.set(next, { run, at: now + ms });
        return next++;
      },
      clearTimeout: (handle) => void timers.delete(handle as number),
    };
    const advance = (ms: number) => {
      now += ms;
      for (const [id, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(id);
          timer.run();
        }
      }
    };
    return { clock, advance, pending: () => timers.size };
  }

  const running = { key: `local:${TASK_ID}`, localTask: task({ state: 'running', sessionID: 's', runAfter: 1 }) };

  function setUp(answer: () => Promise<unknown>) {
    const { clock, advance, pending } = manualClock();
    const setError = vi.fn();
    const api = vi.fn(answer) as never;
    let locked = false;
    const perform = async (action: () => Promise<unknown>) => {
      locked = true;
      try {
        await action();
        return true;
      } catch {
        return false;
      } finally {
        locked = false;
      }
    };
    const hook = renderHook(({ subject, busy }) => useStopControl({ subject, user: USER, busy, isLocked: () => locked, perform, setError, api, clock }), {
      initialProps: { subject: running as typeof running | typeof running & { localTask: ReturnType<typeof task> }, busy: false },
    });
    return { hook, advance, pending, setError, api: api as unknown as ReturnType<typeof vi.fn> };
  }

  it('sends the stop with a 15-second limit, then turns to retry when no confirmation comes in 15 seconds', async () => {
    const { hook, advance, setError, api } = setUp(async () => ({}));
    await act(() => hook.result.current.stop());
    expect(api).toHaveBeenCalledWith(`/tasks/${TASK_ID}/stop`, {}, { timeoutMilliseconds: 15_000 });
    expect(hook.result.current.phase).toBe('confirming');
    act(() => advance(14_999));
    expect(hook.result.current.phase).toBe('confirming');
    act(() => advance(1));
    expect(hook.result.current.phase).toBe('retry');
    expect(setError).toHaveBeenCalledWith('停止结果尚未确认。草稿已保留，可以重试停止。');
  });

  it('runs no time-out while a write holds the gate or the snapshot confirms the stop', async () => {
    const { hook, advance, pending } = setUp(async () => ({}));
    await act(() => hook.result.current.stop());
    hook.rerender({ subject: running, busy: true });
    expect(pending()).toBe(0);
    hook.rerender({ subject: { ...running, localTask: task({ state: 'stopping', sessionID: 's', runAfter: 1 }) }, busy: false });
    act(() => advance(20_000));
    expect(hook.result.current.phase).toBe('confirming');
  });

  it('a failed stop shows retry at once', async () => {
    const { hook } = setUp(async () => {
      throw new Error('down');
    });
    await act(() => hook.result.current.stop());
    expect(hook.result.current.phase).toBe('retry');
  });
});
