import { act, renderHook } from '@testing-library/react';

import { TIMEOUT_TEXT } from '../shell/api';
import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import type { NativeBridge } from '../shell/native-bridge';
import { fakeBridge, type CommandHandler } from '../shell/test-support/fake-bridge';
import { attentionService, check, item, preferences, UUID_A, UUID_B } from './test-support/attention-fixtures';
import { useAttention } from './useAttention';

const NOW = Date.parse('2026-12-13T08:00:00.000Z');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetBridgeForTests();
});

const flush = (milliseconds = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(milliseconds);
});

function desktop(handlers: Record<string, CommandHandler> = {}) {
  const fake = fakeBridge({
    play_completion_sound: () => null,
    notify_attention: () => true,
    take_notification_target: () => null,
    ...handlers,
  });
  setBridgeForTests(fake.bridge);
  const calls = (command: string) => fake.invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args);
  return { ...fake, calls };
}

function mount(answers: Parameters<typeof attentionService>[0], save?: Parameters<typeof attentionService>[1]) {
  const service = attentionService(answers, save);
  vi.stubGlobal('fetch', service.fetch);
  const openTarget = vi.fn();
  const hook = renderHook(({ audience }) => useAttention(audience, openTarget), { initialProps: { audience: 'local:user-1' } });
  return { service, openTarget, hook };
}

describe('relaying the news of a check in the desktop window', () => {
  const completed = { kind: 'completed', conversationKey: `workflow:${UUID_A}` } as const;
  const approval = { kind: 'approval', conversationKey: `local:${UUID_B}` } as const;

  it.each([
    {
      name: 'one completion plays the sound and asks for a silent toast on its conversation',
      notifications: [completed],
      prefs: preferences(),
      toast: { target: `workflow:${UUID_A}`, kind: 'completed', count: 1, silent: true },
      sound: 'bell',
    },
    {
      name: 'an approval with a completion goes to the attention view, counted, silent, with the sound',
      notifications: [approval, completed],
      prefs: preferences(),
      toast: { target: 'attention', kind: 'approval', count: 2, silent: true },
      sound: 'bell',
    },
    {
      name: 'with notifications off the toast is still asked for, but nothing sounds',
      notifications: [completed],
      prefs: preferences({ enabled: false }),
      toast: { target: `workflow:${UUID_A}`, kind: 'completed', count: 1, silent: true },
      sound: null,
    },
    {
      name: 'during a quiet period the toast is still asked for, but nothing sounds',
      notifications: [approval],
      prefs: preferences({ quietUntil: NOW + 60_000 }),
      toast: { target: `local:${UUID_B}`, kind: 'approval', count: 1, silent: false },
      sound: null,
    },
  ])('$name', async ({ notifications, prefs, toast, sound }) => {
    const bridge = desktop();
    const { hook } = mount([check({ notifications: [...notifications], preferences: prefs })]);
    await flush();
    expect(bridge.calls('notify_attention')).toEqual([toast]);
    expect(bridge.calls('play_completion_sound')).toEqual(sound ? [{ sound }] : []);
    expect(hook.result.current.soundError).toBe(false);
  });

  it('keeps a refused toast and an unplayable sound as states of their own', async () => {
    desktop({
      notify_attention: () => {
        throw '当前是独立预览，系统通知请在正式安装版验证';
      },
      play_completion_sound: () => {
        throw '提示音未播放，请检查系统音量并点击试听。';
      },
    });
    const { hook, service } = mount([check({ notifications: [completed] }), check()]);
    await flush();
    expect(hook.result.current.notificationError).toBe('当前是独立预览，系统通知请在正式安装版验证');
    expect(hook.result.current.soundError).toBe(true);
    expect(hook.result.current.error).toBe('');
    // The check is not repeated for the refusal; the next one comes at its time.
    await flush(2_999);
    expect(service.checks).toHaveLength(1);
    await flush(1);
    expect(service.checks).toHaveLength(2);
  });

  it('opens the target of a clicked toast, and ignores one that is no valid target', async () => {
    const targets = [`local:${UUID_A}`, 'local:not-a-uuid', null];
    desktop({ take_notification_target: () => targets.shift() ?? null });
    const { openTarget } = mount([check()]);
    await flush();
    expect(openTarget).toHaveBeenCalledWith(`local:${UUID_A}`);
    await flush(3_000);
    window.dispatchEvent(new Event('focus'));
    await flush();
    expect(openTarget).toHaveBeenCalledTimes(1);
  });

  it('starts no second target collection while one is under way', async () => {
    let answer!: (value: string | null) => void;
    const bridge = desktop({ take_notification_target: () => new Promise((resolve) => (answer = resolve)) });
    const { openTarget, service } = mount([check()]);
    await flush();
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('focus'));
    await flush();
    expect(bridge.calls('take_notification_target')).toHaveLength(1);
    answer('attention');
    await flush();
    expect(openTarget).toHaveBeenCalledWith('attention');
    // The next check waits for the collection, then comes three seconds later.
    expect(service.checks).toHaveLength(1);
    await flush(3_000);
    expect(service.checks).toHaveLength(2);
  });
});

describe('polling', () => {
  it('fails a check after ten seconds with the request time-out, keeps the snapshot and checks again three seconds later', async () => {
    const { hook, service } = mount([check({ items: [item('approval')] }), 'hang', check()]);
    await flush();
    const first = hook.result.current.snapshot;
    expect(first?.items).toHaveLength(1);
    await flush(3_000);
    expect(service.checks).toHaveLength(2);
    await flush(9_999);
    expect(hook.result.current.error).toBe('');
    await flush(1);
    expect(hook.result.current.error).toBe(TIMEOUT_TEXT);
    expect(hook.result.current.snapshot).toBe(first);
    await flush(2_999);
    expect(service.checks).toHaveLength(2);
    await flush(1);
    expect(service.checks).toHaveLength(3);
    expect(service.checks[2]! - service.checks[1]!).toBe(13_000);
  });

  it('keeps the same snapshot object when an answer repeats, and unchanged items when others change', async () => {
    const kept = item('approval');
    const { hook } = mount([
      check({ items: [kept] }),
      check({ items: [{ ...kept }] }),
      check({ items: [{ ...kept }, item('failed', UUID_B)] }),
    ]);
    await flush();
    const first = hook.result.current;
    await flush(3_000);
    expect(hook.result.current).toBe(first);
    await flush(3_000);
    expect(hook.result.current.snapshot?.items[0]).toBe(first.snapshot?.items[0]);
    expect(hook.result.current.snapshot?.items).toHaveLength(2);
  });

  it('relays the news of a repeated reply each time, and takes it in again after a failure', async () => {
    const bridge = desktop();
    const repeated = check({ items: [item('approval')], notifications: [{ kind: 'completed', conversationKey: `local:${UUID_A}` }] });
    const { hook, service } = mount([repeated, repeated, { status: 500, error: '检查失败' }, repeated]);
    await flush();
    const first = hook.result.current;
    await flush(3_000);
    expect(service.checks).toHaveLength(2);
    expect(hook.result.current).toBe(first);
    expect(bridge.calls('play_completion_sound')).toEqual([{ sound: 'bell' }, { sound: 'bell' }]);
    await flush(3_000);
    expect(hook.result.current.error).toBe('检查失败');
    await flush(3_000);
    expect(service.checks).toHaveLength(4);
    expect(hook.result.current.error).toBe('');
    expect(hook.result.current.snapshot).toBe(first.snapshot);
    expect(bridge.calls('notify_attention')).toHaveLength(3);
  });

  it('clears the snapshot when the audience changes and checks again at once', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { hook, service } = mount([check({ items: [item('approval')] })]);
    await flush();
    act(() => hook.result.current.setFilter('approval'));
    service.fetch.mockImplementationOnce(async () => {
      await held;
      return new Response(JSON.stringify(check({ items: [item('failed')] })), { status: 200 });
    });
    hook.rerender({ audience: 'local:user-2' });
    expect(hook.result.current.snapshot).toBeNull();
    expect(hook.result.current.filter).toBe('all');
    expect(hook.result.current.refreshing).toBe(true);
    expect(service.fetch).toHaveBeenCalledTimes(2);
    release();
    await flush();
    expect(hook.result.current.snapshot?.items[0]?.kind).toBe('failed');
  });

  it('lets an answer of a cancelled run change nothing', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { hook, service } = mount([check()]);
    await flush();
    service.fetch.mockImplementationOnce(async () => {
      await held;
      return new Response(JSON.stringify(check({ items: [item('approval')] })), { status: 200 });
    });
    act(() => hook.result.current.refresh());
    act(() => hook.result.current.refresh());
    await flush();
    const calls = service.fetch.mock.calls.length;
    release();
    await flush();
    expect(hook.result.current.snapshot?.items).toEqual([]);
    await flush(3_000);
    // Only the current run goes on polling.
    expect(service.fetch.mock.calls.length).toBe(calls + 1);
  });
});

describe('saving preferences', () => {
  it('applies the answer, silences the sound it turns off, and restarts polling at once', async () => {
    const bridge = desktop();
    const { hook, service } = mount([check()]);
    await flush();
    act(() => hook.result.current.preferences(preferences({ completionSound: 'off' })));
    act(() => hook.result.current.preferences(preferences({ enabled: false })));
    expect(hook.result.current.saving).toBe(true);
    await flush();
    expect(service.saves).toEqual([preferences({ completionSound: 'off' })]);
    expect(hook.result.current.snapshot?.preferences.completionSound).toBe('off');
    expect(bridge.calls('play_completion_sound')).toEqual([{ sound: 'off' }]);
    expect(hook.result.current.saving).toBe(false);
    expect(service.checks).toHaveLength(2);
  });

  it('shows a failed save and keeps polling at its pace', async () => {
    const { hook, service } = mount([check()], () => ({ status: 500, error: '偏好保存失败' }));
    await flush();
    act(() => hook.result.current.preferences(preferences({ enabled: false })));
    await flush();
    expect(hook.result.current.error).toBe('偏好保存失败');
    expect(hook.result.current.snapshot?.preferences.enabled).toBe(true);
    expect(service.checks).toHaveLength(1);
  });
});

describe('in a browser', () => {
  it('calls no native command, still plays through an audio element and collects no targets', async () => {
    const invoke = vi.fn();
    setBridgeForTests({ desktop: false, invoke } as unknown as NativeBridge);
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const { hook } = mount([check({ notifications: [{ kind: 'completed', conversationKey: `local:${UUID_A}` }] })]);
    await flush();
    window.dispatchEvent(new Event('focus'));
    act(() => hook.result.current.previewSound('pulse'));
    await flush();
    expect(play).toHaveBeenCalledTimes(2);
    expect(invoke).not.toHaveBeenCalled();
    expect(hook.result.current.soundError).toBe(false);
  });
});
