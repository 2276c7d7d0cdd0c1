import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import { type FakeEventSource, stubEventSources } from '../shell/live/test-support/fake-event-source';
import { makeBootstrap, makeTask, streamedMessage } from '../records/test-support/records';
import { startEarlySnapshot, takeEarlySnapshot } from '../shell/early-snapshot';
import { i18n } from '../shell/messages';
import { desktopInfoAnswer, fakeBridge } from '../shell/test-support/fake-bridge';
import { App } from './App';
import { usernamePattern } from './SignInScreen';
import { fail, fakeService, ok, page, type Reply } from './test-support/fake-service';

let sources: FakeEventSource[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  sources = stubEventSources();
});

afterEach(async () => {
  cleanup();
  resetBridgeForTests();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  await i18n.changeLanguage('zh-CN');
});

const settle = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

function serve(routes: Record<string, Reply[]>) {
  const service = fakeService(routes);
  vi.stubGlobal('fetch', service.fetch);
  return service;
}

const type = (name: string, value: string) => fireEvent.change(field(name)!, { target: { value } });
const click = (name: RegExp | string) => fireEvent.click(screen.getByRole('button', { name }));
const field = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`);
/** The history's head says the live stream is not connected yet. */
const connecting = () => document.querySelector('.history-head [role="status"]')?.textContent === '正在连接';

describe('App in a browser', () => {
  it('has no early snapshot: a browser signs in through its own form', () => {
    startEarlySnapshot();
    expect(takeEarlySnapshot()).toBeUndefined();
  });

  it('shows the set-up form with its four fields and no mode link on a first start', async () => {
    serve({ 'GET /api/bootstrap': [fail(401, '请登录')], 'GET /api/auth/state': [ok({ setupRequired: true })] });
    render(<App />);
    await settle();
    expect(screen.getByRole('heading', { level: 2, name: '创建你的工作区' })).toBeTruthy();
    expect(['code', 'name', 'username', 'password'].map((name) => field(name) !== null)).toEqual([true, true, true, true]);
    expect(field('password')!.autocomplete).toBe('new-password');
    expect(screen.queryByRole('button', { name: '收到邀请？创建独立账号' })).toBeNull();
  });

  it.each([
    ['ab', false],
    ['Abc', false],
    ['a'.repeat(31), false],
    ['ab_-9', true],
    ['a'.repeat(30), true],
  ])('lets the form accept the user name %s: %s', (name, valid) => {
    const input = document.createElement('input');
    input.pattern = usernamePattern;
    input.value = name;
    expect(input.checkValidity()).toBe(valid);
  });

  it('signs in with the login form and then shows the workspace', async () => {
    const service = serve({
      'GET /api/bootstrap': [fail(401, '请登录'), ok(makeBootstrap())],
      'GET /api/auth/state': [ok({ setupRequired: false })],
      'POST /api/auth/login': [ok({ ok: true })],
    });
    render(<App />);
    await settle();
    expect(field('code')).toBeNull();
    expect(field('password')!.autocomplete).toBe('current-password');

    type('username', 'ann');
    type('password', 'correct horse battery');
    click(/进入工作区/);
    await settle();

    const login = service.requests.find((each) => each.path === '/api/auth/login');
    expect(login?.body).toEqual({ username: 'ann', password: 'correct horse battery' });
    expect(screen.getByTestId('live-connection')).toBeTruthy();
  });

  it('follows a language switch, and switches to the join form and back, clearing the error', async () => {
    serve({
      'GET /api/bootstrap': [fail(401, '请登录')],
      'GET /api/auth/state': [ok({ setupRequired: false })],
      'POST /api/auth/login': [fail(401, '用户名或密码错误')],
    });
    render(<App />);
    await settle();
    expect(screen.getByRole('heading', { level: 2, name: '欢迎回到工作区' })).toBeTruthy();
    await act(async () => {
      await i18n.changeLanguage('en');
    });
    expect(screen.getByRole('heading', { level: 2, name: 'Welcome back to the workspace' })).toBeTruthy();
    type('username', 'ann');
    type('password', 'wrong password!');
    click(/Enter workspace/);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Incorrect username or password');

    click('Invited? Create your own account');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(field('code')).not.toBeNull();
    expect(screen.getByText('PEOPLE AND AGENTS, ONE WORKSPACE')).toBeTruthy();
    expect(screen.getByText('YOUR SHARED WORKSPACE')).toBeTruthy();
    click('Have an account? Back to sign-in');
    expect(field('code')).toBeNull();
  });

  it('after a sign-in whose snapshot then fails, waits on the loading screen and retries by a reload alone', async () => {
    const service = serve({
      'GET /api/bootstrap': [fail(401, '请登录'), fail(503, '服务暂时不可用'), ok(makeBootstrap())],
      'GET /api/auth/state': [ok({ setupRequired: false })],
      'POST /api/auth/login': [ok({ ok: true })],
    });
    render(<App />);
    await settle();
    type('username', 'ann');
    type('password', 'correct horse battery');
    click(/进入工作区/);
    await settle();

    expect(screen.getByText('服务暂时不可用')).toBeTruthy();
    expect(field('password')).toBeNull();
    click('重试');
    await settle();
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    expect(service.requests.filter((each) => each.path === '/api/auth/login')).toHaveLength(1);
    expect(service.requests.filter((each) => each.path === '/api/bootstrap')).toHaveLength(3);
  });

  it('shows a failed sign-in state request and stays in the login mode', async () => {
    serve({ 'GET /api/bootstrap': [fail(401, '请登录')], 'GET /api/auth/state': [fail(500, '服务内部错误')] });
    render(<App />);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('服务内部错误');
    expect(screen.getByRole('heading', { level: 2, name: '欢迎回到工作区' })).toBeTruthy();
  });

  it('returns to the sign-in screen when the session expires', async () => {
    serve({
      'GET /api/bootstrap': [ok(makeBootstrap()), fail(401, '请登录')],
      'GET /api/auth/state': [ok({ setupRequired: false })],
    });
    render(<App />);
    await settle();
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    await settle(5_000);
    expect(screen.queryByTestId('live-connection')).toBeNull();
    expect(screen.getByRole('heading', { level: 2, name: '欢迎回到工作区' })).toBeTruthy();
    expect(sources.every((source) => source.closed)).toBe(true);
  });

  it('goes from the loading screen straight to the workspace once the first snapshot is in', async () => {
    const service = serve({ 'GET /api/bootstrap': [ok(makeBootstrap())], 'GET /api/auth/state': [ok({ setupRequired: false })] });
    render(<App />);
    await settle();
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    // The sign-in screen asks for the service's sign-in state as it mounts: it never showed.
    expect(service.count('GET', '/api/auth/state')).toBe(0);
  });

  it('keeps the snapshot and shows the reason when a reload fails otherwise', async () => {
    serve({ 'GET /api/bootstrap': [ok(makeBootstrap()), fail(503, '事件流暂时不可用')] });
    render(<App />);
    await settle();
    await settle(5_000);
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    expect(screen.getByTestId('live-error').textContent).toBe('事件流暂时不可用');
  });
});

describe('App live events', () => {
  it('marks the stream connected, reloads once per burst, and grows a streamed message in place', async () => {
    const task = makeTask({ messages: [streamedMessage('m1', 'Hel', 1)] });
    const service = serve({ 'GET /api/bootstrap': [ok(makeBootstrap({ tasks: [task] }))] });
    render(<App />);
    await settle();
    expect(sources.map((source) => source.url)).toEqual(['/api/events']);

    act(() => sources[0]!.emit('connected'));
    expect(screen.getByTestId('live-connection').textContent).toBe('已连接');
    for (let i = 0; i < 10; i += 1) act(() => sources[0]!.emit('update'));
    await settle(300);
    expect(service.count('GET', '/api/bootstrap')).toBe(2);

    click(new RegExp(`^${task.title} · `));
    const message = () => document.querySelector('[data-testid="live-message"][data-message-id="m1"]');
    const item = message();
    act(() =>
      sources[0]!.emit(
        'task-stream',
        JSON.stringify({ taskID: 't1', sessionID: 's1', runAfter: 7, message: streamedMessage('m1', 'Hello', 2) }),
      ),
    );
    // Deltas are applied on the next animation frame.
    await settle(50);
    expect(message()).toBe(item);
    expect(item?.textContent).toBe('Hello');
  });

  it('reopens the stream after an HTTP error once the service answers again', async () => {
    serve({ 'GET /api/bootstrap': [ok(makeBootstrap())] });
    render(<App />);
    await settle();
    act(() => sources[0]!.emit('connected'));
    act(() => sources[0]!.fail());
    expect(screen.getByTestId('live-connection').textContent).toBe('正在重连');
    await settle(1_000);
    expect(sources).toHaveLength(2);
    act(() => sources[1]!.emit('connected'));
    expect(screen.getByTestId('live-connection').textContent).toBe('已连接');
  });
});

describe('App in the desktop', () => {
  const desktop = (answer: () => unknown = () => desktopInfoAnswer()) => {
    const fake = fakeBridge({ desktop_info: answer });
    setBridgeForTests(fake.bridge);
    return fake;
  };

  it('signs in with the desktop token instead of showing the sign-in screen', async () => {
    desktop();
    const service = serve({
      'GET /api/bootstrap': [fail(401, '请登录'), ok(makeBootstrap())],
      'POST /api/auth/desktop': [ok({ ok: true })],
    });
    render(<App />);
    await settle();
    expect(service.requests.find((each) => each.path === '/api/auth/desktop')?.headers['X-Tarnwey-Desktop-Token']).toBe('token-1');
    expect(screen.getByTestId('live-connection')).toBeTruthy();
  });

  it('stays on the loading screen with the reason and a retry when the token is missing', async () => {
    desktop(() => desktopInfoAnswer({ desktopToken: '' }));
    serve({ 'GET /api/bootstrap': [fail(401, '请登录')] });
    render(<App />);
    await settle();
    expect(screen.getByText('桌面认证信息不可用，请重启客户端。')).toBeTruthy();
    expect(screen.getByRole('button', { name: '重试' })).toBeTruthy();
    expect(document.querySelector('.auth-shell')).toBeNull();
  });

  it('takes the snapshot that the page start asked for, signed in before the first request', async () => {
    desktop();
    const service = serve({
      'GET /api/bootstrap': [ok(makeBootstrap())],
      'POST /api/auth/desktop': [ok({ ok: true })],
    });
    startEarlySnapshot();
    render(<App />);
    await settle();
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    expect(service.requests.slice(0, 2).map((each) => `${each.method} ${each.path}`)).toEqual([
      'POST /api/auth/desktop',
      'GET /api/bootstrap',
    ]);
    expect(service.count('GET', '/api/bootstrap')).toBe(1);
  });

  it('shows a failed early sign-in with a retry that takes the ordinary road', async () => {
    let token = '';
    desktop(() => desktopInfoAnswer({ desktopToken: token }));
    const service = serve({
      'GET /api/bootstrap': [fail(401, '请登录'), ok(makeBootstrap())],
      'POST /api/auth/desktop': [ok({ ok: true })],
    });
    startEarlySnapshot();
    render(<App />);
    await settle();
    expect(screen.getByText('桌面认证信息不可用，请重启客户端。')).toBeTruthy();
    token = 'token-1';
    click('重试');
    await settle();
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    expect(service.count('GET', '/api/bootstrap')).toBe(2);
  });

  it('draws the first workspace as the first snapshot left it: the stream opening, this device online, the version shown', async () => {
    // The sign-in reads the desktop's information; a later read would not answer before the
    // stream opens, as in a busy window.
    let reads = 0;
    desktop(() => (reads++ === 0 ? desktopInfoAnswer() : new Promise(() => undefined)));
    serve({ 'GET /api/bootstrap': [ok(makeBootstrap())], 'POST /api/auth/desktop': [ok({ ok: true })] });
    startEarlySnapshot();
    render(<App />);
    await settle();
    // The stream has not answered yet: the header says it is not connected in its one word for
    // that, and the history's head that the stream is on its way.
    expect(sources[0]!.closed).toBe(false);
    expect(screen.getByTestId('live-connection').textContent).toBe('正在重连');
    expect(screen.getByTestId('live-connection').dataset.online).toBe('false');
    expect(connecting()).toBe(true);
    // The sidebar holds the activity rail and the history, nothing below them.
    expect(document.querySelector('#conversation-history-sidebar footer')).toBeNull();
    expect(document.querySelector('.sidebar-version')?.textContent).toBe('0.1.35');
    const thisDevice = document.querySelector(`.mission-node-pill[data-node-id="${makeBootstrap().network.local!.id}"]`);
    expect(thisDevice?.textContent).not.toContain('离线');
    expect(thisDevice?.classList.contains('is-offline')).toBe(false);

    // A stream that fails is shown as such.
    act(() => sources[0]!.fail());
    expect(screen.getByTestId('live-connection').textContent).toBe('正在重连');
    expect(connecting()).toBe(true);
  });

  it('is connected only once the stream says so, and then sends the drafts again', async () => {
    desktop();
    const service = serve({
      'GET /api/bootstrap': [ok(makeBootstrap()), ok(makeBootstrap())],
      'POST /api/auth/desktop': [ok({ ok: true })],
      'POST /api/ui/drafts': [ok({ ok: true }), ok({ ok: true }), ok({ ok: true })],
    });
    render(<App />);
    await settle();
    fireEvent.change(screen.getByRole('textbox', { name: '会话消息' }), { target: { value: 'Kept while the stream opens' } });
    await settle(1_000);
    const sent = service.count('POST', '/api/ui/drafts');
    expect(sent).toBeGreaterThan(0);
    expect(screen.getByTestId('live-connection').textContent).toBe('正在重连');
    expect(connecting()).toBe(true);

    act(() => sources[0]!.emit('connected'));
    await settle(1_000);
    expect(screen.getByTestId('live-connection').textContent).toBe('已连接');
    expect(screen.getByTestId('live-connection').dataset.online).toBe('true');
    expect(connecting()).toBe(false);
    expect(service.count('POST', '/api/ui/drafts')).toBeGreaterThan(sent);
  });

  it.each([
    ['a JSON 401', fail(401, '请登录')],
    ["a proxy's HTML 401", page(401, '<html><body>Unauthorized</body></html>')],
  ])('signs in again silently on %s during the five-second reload and reopens the stream', async (_name, refusal) => {
    desktop();
    const service = serve({
      'GET /api/bootstrap': [ok(makeBootstrap()), refusal, ok(makeBootstrap())],
      'POST /api/auth/desktop': [ok({ ok: true })],
    });
    render(<App />);
    await settle();
    expect(sources).toHaveLength(1);
    await settle(5_000);
    expect(service.count('POST', '/api/auth/desktop')).toBe(1);
    expect(screen.getByTestId('live-connection')).toBeTruthy();
    expect(sources).toHaveLength(2);
    expect(sources[0]!.closed).toBe(true);
  });
});
