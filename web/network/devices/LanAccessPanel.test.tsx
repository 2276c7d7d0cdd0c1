import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { NetworkSnapshot } from '../../records/network';
import { resetBridgeForTests, setBridgeForTests } from '../../shell/bridge';
import { setBuildPlatformForTests } from '../../shell/build-platform';
import { fakeBridge } from '../../shell/test-support/fake-bridge';
import { makeNode } from '../test-support/nodes';
import { stubApi } from '../test-support/fake-api';
import { canRepairLanAccess, firewallReportText, type FirewallInspection } from './lan-access';
import { LanAccessPanel } from './LanAccessPanel';

const profile = (name: string, coverage = 'missing') => ({ name, tcp: coverage, udp: 'allowed', mdns: 'allowed' });
const inspection = (overrides: Partial<FirewallInspection> = {}): FirewallInspection => ({
  checkedAt: '2026-01-01T12:00:00.000Z',
  listener: 'ready',
  program: 'C:\\Tarnwey\\runtime\\node.exe',
  runtimeExists: true,
  managedPublic: false,
  profiles: [profile('Private')],
  ...overrides,
});
const network = (nearby = [makeNode({ online: false, verified: false })]): NetworkSnapshot => ({
  local: makeNode({ id: 'me', local: true, port: 43210 }),
  nearby,
  brains: [],
  remoteTasks: [],
  brainTasks: [],
});

afterEach(() => {
  resetBridgeForTests();
  setBuildPlatformForTests(undefined);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('canRepairLanAccess and firewallReportText', () => {
  it.each([
    ['no report', null, false, false],
    ['private missing', inspection(), false, true],
    ['public only without consent', inspection({ profiles: [profile('Public')] }), false, false],
    ['public only with consent', inspection({ profiles: [profile('Public')] }), true, true],
    ['public only, already granted', inspection({ profiles: [profile('Public')], managedPublic: true }), false, true],
    ['conditions met by different profiles', inspection({ profiles: [profile('Private', 'allowed'), profile('Public')] }), false, true],
    ['nothing missing', inspection({ profiles: [profile('Private', 'allowed')] }), false, false],
    ['no profiles', inspection({ profiles: [] }), true, false],
    ['runtime missing', inspection({ runtimeExists: false }), true, false],
  ])('%s', (_name, report, consent, can) => {
    expect(canRepairLanAccess(report, consent)).toBe(can);
  });

  it('writes the summary lines', () => {
    expect(firewallReportText(null, false)).toBe('windows_network: unknown');
    expect(firewallReportText(inspection(), true)).toBe(
      'windows_network: last_known · 2026-01-01T12:00:00.000Z\nlistener: ready\nPrivate: TCP=missing; UDP=allowed; mDNS=allowed',
    );
  });
});

describe('LanAccessPanel', () => {
  beforeEach(() => stubApi(() => undefined));

  it('renders and runs nothing in a browser or for a non-owner', () => {
    const { container } = render(<LanAccessPanel network={network()} owner />);
    expect(container.innerHTML).toBe('');
    const fake = fakeBridge({ inspect_lan_firewall: () => inspection() });
    setBridgeForTests(fake.bridge);
    const other = render(<LanAccessPanel network={network()} owner={false} />);
    expect(other.container.innerHTML).toBe('');
    expect(fake.invoke).not.toHaveBeenCalled();
  });

  it('checks the local port at once and reports each change', async () => {
    const fake = fakeBridge({ inspect_lan_firewall: () => inspection() });
    setBridgeForTests(fake.bridge);
    const onReport = vi.fn();
    render(<LanAccessPanel network={network()} owner onReport={onReport} />);
    expect(await screen.findByText('通信服务正在监听局域网连接。')).toBeTruthy();
    expect(fake.invoke).toHaveBeenCalledWith('inspect_lan_firewall', { port: 43210 });
    // The report is told from an effect, which may run after the text is on screen.
    await waitFor(() => expect(onReport).toHaveBeenCalledTimes(2));
    expect(onReport.mock.calls).toEqual([[null, false], [inspection(), false]]);
  });

  it('asks for consent before repairing a Public-only network', async () => {
    setBridgeForTests(fakeBridge({ inspect_lan_firewall: () => inspection({ profiles: [profile('Public')] }) }).bridge);
    render(<LanAccessPanel network={network()} owner />);
    await screen.findByText('允许局域网连接并复测');
    const repair = screen.getByRole('button', { name: '允许局域网连接并复测' });
    expect((repair as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox'));
    expect((repair as HTMLButtonElement).disabled).toBe(false);
  });

  it('keeps the old report under the stale line when the elevation is cancelled', async () => {
    const fake = fakeBridge({
      inspect_lan_firewall: () => inspection(),
      repair_lan_firewall: () => {
        throw 'firewall_cancelled';
      },
    });
    setBridgeForTests(fake.bridge);
    render(<LanAccessPanel network={network()} owner />);
    fireEvent.click(await screen.findByText('允许局域网连接并复测'));
    expect(await screen.findByText('已取消系统授权，未执行本次修复。')).toBe(screen.getByRole('alert'));
    expect(screen.getByText('以下为上次检查结果，当前配置尚未确认。')).toBeTruthy();
    expect(screen.getByText('通信服务正在监听局域网连接。')).toBeTruthy();
    expect((screen.getByRole('button', { name: '允许局域网连接并复测' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['windows', 'firewall_unavailable', 'error'],
    ['windows', 'firewall_inspection_failed', 'error'],
    ['linux', 'firewall_unavailable', 'note'],
    ['linux', 'firewall_inspection_failed', 'error'],
    ['linux', 'window is not trusted', 'error'],
  ] as const)('in the %s build, %s is shown as %s', async (platform, code, tone) => {
    setBuildPlatformForTests(platform);
    setBridgeForTests(fakeBridge({ inspect_lan_firewall: () => { throw code; } }).bridge);
    render(<LanAccessPanel network={network()} owner />);
    if (tone === 'error') {
      expect(await screen.findByText('无法读取 Windows 网络配置，当前结果未知。请刷新或联系管理员检查。')).toBe(screen.getByRole('alert'));
    } else {
      const note = await screen.findByText('此系统没有可检查的局域网防火墙规则。');
      expect(note.className).toBe('muted');
      expect(screen.queryByRole('alert')).toBeNull();
    }
  });

  it('ends the re-test early once a nearby device is online and verified', async () => {
    vi.useFakeTimers();
    const api = stubApi(({ method }) =>
      method === 'GET' ? { body: network([makeNode({ trusted: false, channelReady: false })]) } : undefined,
    );
    setBridgeForTests(fakeBridge({ inspect_lan_firewall: () => inspection(), repair_lan_firewall: () => null }).bridge);
    render(<LanAccessPanel network={network()} owner />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: '允许局域网连接并复测' }));
    await act(async () => vi.advanceTimersByTimeAsync(1_500));
    expect(screen.getByText('复测已发现并验证 1 台设备，请在两端核对短码完成配对。')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(6_000));
    expect(api.paths()).toEqual(['POST /network/diagnostics/retry', 'GET /network']);
  });

  it('takes four rounds when no device turns up', async () => {
    vi.useFakeTimers();
    const api = stubApi(({ method }) => (method === 'GET' ? { body: network() } : undefined));
    setBridgeForTests(fakeBridge({ inspect_lan_firewall: () => inspection(), repair_lan_firewall: () => null }).bridge);
    render(<LanAccessPanel network={network()} owner />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: '允许局域网连接并复测' }));
    await act(async () => vi.advanceTimersByTimeAsync(4_499));
    expect(api.paths().filter((path) => path === 'GET /network')).toHaveLength(2);
    await act(async () => vi.advanceTimersByTimeAsync(1_501));
    expect(api.paths().filter((path) => path === 'GET /network')).toHaveLength(4);
    expect(screen.getByText('复测尚未发现对端。请在另一台电脑打开 Tarnwey 并检查其局域网连接权限。')).toBeTruthy();
  });

  it('drops an answer that arrives after the port changed', async () => {
    let answer!: (value: FirewallInspection) => void;
    const fake = fakeBridge({
      inspect_lan_firewall: ({ port }) =>
        port === 1 ? new Promise((resolve) => { answer = resolve; }) : inspection({ listener: 'limited' }),
    });
    setBridgeForTests(fake.bridge);
    const first = network();
    first.local!.port = 1;
    const { rerender } = render(<LanAccessPanel network={first} owner />);
    rerender(<LanAccessPanel network={network()} owner />);
    expect(await screen.findByText('通信监听范围受限，请检查应用的监听配置。')).toBeTruthy();
    await act(async () => answer(inspection({ listener: 'missing' })));
    expect(screen.queryByText('未找到本次应用的通信监听，请重启 Tarnwey 后检查。')).toBeNull();
  });
});
