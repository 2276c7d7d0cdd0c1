import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import * as bridge from './bridge';
import { desktopInfoVersion, resetBridgeForTests, semverOrNull, setBridgeForTests, signInDesktop } from './bridge';
import { i18n } from './messages';
import { desktopInfoAnswer, fakeBridge } from './test-support/fake-bridge';

afterEach(async () => {
  resetBridgeForTests();
  vi.unstubAllGlobals();
  await i18n.changeLanguage('zh-CN');
});

describe('semverOrNull', () => {
  it.each([
    ['0.1.35', '0.1.35'],
    ['1.2.3-beta.1', '1.2.3-beta.1'],
    ['1.2.3+build.7', '1.2.3+build.7'],
    ['1.2.3-rc-1.x+exp.sha.5114f85', '1.2.3-rc-1.x+exp.sha.5114f85'],
    [`1.2.3-${'a'.repeat(74)}`, `1.2.3-${'a'.repeat(74)}`],
    [`1.2.3-${'a'.repeat(75)}`, null],
    ['v1.2.3', null],
    [' 1.2.3', null],
    ['1.2.3 ', null],
    ['1.2', null],
    ['1.2.3-', null],
    ['1.2.3-beta..1', null],
    ['1.2.3\n', null],
    [123, null],
    [null, null],
  ])('%j gives %j', (value, expected) => {
    expect(semverOrNull(value)).toBe(expected);
  });
});

describe('desktopInfoVersion', () => {
  it.each([
    [{ version: '0.1.35' }, '0.1.35'],
    [{ version: 'v0.1.35' }, null],
    [{}, null],
    [['0.1.35'], null],
    [null, null],
    ['0.1.35', null],
  ])('%j gives %j', (value, expected) => {
    expect(desktopInfoVersion(value)).toBe(expected);
  });
});

describe('the wrappers', () => {
  it('know the desktop only where the bridge is', () => {
    expect(bridge.isDesktop).toBe(false);
    setBridgeForTests(fakeBridge().bridge);
    expect(bridge.isDesktop).toBe(true);
  });

  it('fail in a plain browser instead of reaching for a missing bridge', async () => {
    await expect(bridge.revealTaskFile('/a')).rejects.toThrow();
  });

  it.each([
    ['inspectLanFirewall', () => bridge.inspectLanFirewall(50001), 'inspect_lan_firewall', { port: 50001 }],
    ['repairLanFirewall', () => bridge.repairLanFirewall(true), 'repair_lan_firewall', { allowPublic: true }],
    ['chooseTaskFileDestination', () => bridge.chooseTaskFileDestination('a.txt'), 'choose_task_file_destination', { name: 'a.txt' }],
    ['openTaskFileWith', () => bridge.openTaskFileWith('/a', 'app.desktop'), 'open_task_file_with', { path: '/a', application: 'app.desktop' }],
    ['notifyAttention without silent', () => bridge.notifyAttention('attention', 'approval', 2), 'notify_attention', { target: 'attention', kind: 'approval', count: 2, silent: false }],
    ['notifyAttention silent', () => bridge.notifyAttention('attention', 'approval', 2, true), 'notify_attention', { target: 'attention', kind: 'approval', count: 2, silent: true }],
    ['confirmDesktopStartup', () => bridge.confirmDesktopStartup(), 'confirm_desktop_startup', {}],
  ] as const)('%s invokes its command with its arguments', async (_name, call, command, args) => {
    const fake = fakeBridge({ [command]: () => null });
    setBridgeForTests(fake.bridge);
    await call();
    expect(fake.invoke).toHaveBeenCalledWith(command, args);
  });

  it('reject with the native text unchanged', async () => {
    setBridgeForTests(fakeBridge({ reveal_task_file: () => Promise.reject('文件不存在，请刷新后重试。') }).bridge);
    await expect(bridge.revealTaskFile('/gone')).rejects.toBe('文件不存在，请刷新后重试。');
  });
});

describe('signInDesktop', () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    fetchMock = vi.fn(async () => new Response('{}', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
  });

  it("exchanges the desktop's token for a session", async () => {
    setBridgeForTests(fakeBridge({ desktop_info: () => desktopInfoAnswer({ desktopToken: 'secret-token' }) }).bridge);
    await expect(signInDesktop()).resolves.toBeUndefined();
    expect(fetchMock).toHaveBeenCalledWith('/api/auth/desktop', {
      method: 'POST',
      credentials: 'same-origin',
      headers: {
        'Content-Type': 'application/json',
        'X-Tarnwey-Request': '1',
        'X-Tarnwey-Desktop-Token': 'secret-token',
      },
      body: '{}',
      signal: expect.any(AbortSignal),
    });
  });

  it.each([
    ['an empty token', { desktopToken: '' }],
    ['no token', { desktopToken: undefined as unknown as string }],
  ])('refuses %s before any request is sent', async (_name, overrides) => {
    await i18n.changeLanguage('en');
    setBridgeForTests(fakeBridge({ desktop_info: () => desktopInfoAnswer(overrides) }).bridge);
    await expect(signInDesktop()).rejects.toThrow('Desktop authentication is unavailable. Restart the client.');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("passes on desktop_info's own failure as an error with its text", async () => {
    setBridgeForTests(fakeBridge({ desktop_info: () => Promise.reject('桌面认证信息不可用，请重启客户端') }).bridge);
    await expect(signInDesktop()).rejects.toThrow('桌面认证信息不可用，请重启客户端');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ["the service's text as it came", 403, { error: '桌面身份校验失败' }, '桌面身份校验失败'],
    ['its own text when the service gives none', 500, {}, '桌面身份建立失败'],
  ])('rejects a refusal with %s', async (_name, status, body, message) => {
    setBridgeForTests(fakeBridge({ desktop_info: () => desktopInfoAnswer() }).bridge);
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify(body), { status }));
    await expect(signInDesktop()).rejects.toThrow(message);
  });

  it.each([200, 502])('rejects a %i reply that is not JSON as a failed sign-in', async (status) => {
    setBridgeForTests(fakeBridge({ desktop_info: () => desktopInfoAnswer() }).bridge);
    fetchMock.mockResolvedValueOnce(new Response('<html>', { status }));
    await expect(signInDesktop()).rejects.toThrow('桌面身份建立失败');
  });

  it.each([
    ['desktop_info never answers', () => new Promise(() => undefined), () => new Promise<Response>(() => undefined)],
    ['the service never answers', () => desktopInfoAnswer(), (_url: string, init: RequestInit) =>
      new Promise<Response>((_, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))))],
  ])('gives up after 15 seconds when %s', async (_name, info, answer) => {
    vi.useFakeTimers();
    try {
      setBridgeForTests(fakeBridge({ desktop_info: info }).bridge);
      fetchMock.mockImplementationOnce(answer as never);
      const outcome = signInDesktop().then(() => 'signed in', (failure: Error) => failure.message);
      await vi.advanceTimersByTimeAsync(14_999);
      let settled = false;
      void outcome.then(() => (settled = true));
      await Promise.resolve();
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await expect(outcome).resolves.toBe('请求超时，结果尚未确认。请重试确认同一次请求。');
    } finally {
      vi.useRealTimers();
    }
  });
});
