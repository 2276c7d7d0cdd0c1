import { act, renderHook } from '@testing-library/react';

import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import type { NativeBridge } from '../shell/native-bridge';
import { fakeBridge } from '../shell/test-support/fake-bridge';
import { useStartupConfirmation } from './useStartupConfirmation';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
});

afterEach(() => {
  vi.useRealTimers();
  resetBridgeForTests();
});

const flush = (milliseconds = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(milliseconds);
});

function confirmations(answers: (() => unknown)[]) {
  const fake = fakeBridge({ confirm_desktop_startup: () => (answers.length > 1 ? answers.shift()! : answers[0]!)() });
  setBridgeForTests(fake.bridge);
  return () => fake.invoke.mock.calls.length;
}

describe('useStartupConfirmation', () => {
  it('calls two frames after the workspace is healthy, retries a minute after a false or a rejection, and stops at true', async () => {
    const calls = confirmations([() => false, () => {
      throw 'update_busy';
    }, () => true]);
    const hook = renderHook(({ healthy }) => useStartupConfirmation(healthy), { initialProps: { healthy: false } });
    await flush(120_000);
    expect(calls()).toBe(0);
    hook.rerender({ healthy: true });
    await flush(16);
    expect(calls()).toBe(0);
    await flush(16);
    expect(calls()).toBe(1);
    await flush(59_999);
    expect(calls()).toBe(1);
    await flush(1);
    expect(calls()).toBe(2);
    await flush(60_000);
    expect(calls()).toBe(3);
    await flush(300_000);
    expect(calls()).toBe(3);
    hook.rerender({ healthy: false });
    hook.rerender({ healthy: true });
    await flush(300_000);
    expect(calls()).toBe(3);
  });

  it('cancels its retry when the workspace turns unhealthy and reuses a call still in flight', async () => {
    let answer!: (value: boolean) => void;
    const calls = confirmations([() => new Promise<boolean>((resolve) => (answer = resolve)), () => true]);
    const hook = renderHook(({ healthy }) => useStartupConfirmation(healthy), { initialProps: { healthy: true } });
    await flush(100);
    hook.rerender({ healthy: false });
    hook.rerender({ healthy: true });
    await flush(100);
    expect(calls()).toBe(1);
    answer(false);
    hook.rerender({ healthy: false });
    await flush(120_000);
    expect(calls()).toBe(1);
    hook.rerender({ healthy: true });
    await flush(100);
    expect(calls()).toBe(2);
  });

  it('never calls outside the desktop', async () => {
    const invoke = vi.fn();
    setBridgeForTests({ desktop: false, invoke } as unknown as NativeBridge);
    renderHook(() => useStartupConfirmation(true));
    await flush(120_000);
    expect(invoke).not.toHaveBeenCalled();
  });
});
