import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Brain, NetworkSnapshot, Pairing } from '../../records/network';
import { readNetworkSnapshot } from '../../records/network-snapshot';
import { setBuildPlatformForTests } from '../../shell/build-platform';
import { at, makeNode, NOW, withQueue } from '../test-support/nodes';
import { BrainTopologyCard, formatGigabytes } from './BrainTopologyCard';
import { DevicesPage, type DevicesPageProps } from './DevicesPage';
import { shortFingerprint } from './NetworkNodeCard';

const GIB = 1024 ** 3;

function pageProps(network: Partial<NetworkSnapshot>, overrides: Partial<DevicesPageProps> = {}): DevicesPageProps {
  return {
    network: { local: makeNode({ id: 'me', local: true }), nearby: [], brains: [], remoteTasks: [], brainTasks: [], status: 'online', ...network },
    owner: true,
    executionPolicy: { maxConcurrent: 4 },
    busy: false,
    onEditConcurrency: vi.fn(),
    onRequestPairing: vi.fn(),
    onConfirmPairing: vi.fn(),
    onCancelPairing: vi.fn(),
    onRevokeTrust: vi.fn(),
    onEditNodeRemark: vi.fn(),
    ...overrides,
  };
}

const pairing = (overrides: Partial<Pairing> = {}): Pairing => ({
  id: 'p1', nodeID: 'peer-1', direction: 'outgoing', code: '123456', expiresAt: at(60_000), localConfirmed: false, remoteConfirmed: false, ...overrides,
});

afterEach(() => {
  vi.useRealTimers();
  setBuildPlatformForTests(undefined);
});

describe('device cards', () => {
  it.each([
    ['AA:BB:CC:DD:EE:FF:00:11', 'AA:BB:CC:DD:EE:FF:00:11'],
    ['AA:BB:CC:DD:EE:FF:00:11:22', 'AA:BB:CC:DD ··· FF:00:11:22'],
  ])('shortens %s', (fingerprint, shown) => {
    expect(shortFingerprint(fingerprint)).toBe(shown);
  });

  it.each([
    ['windows', '本机身份已由 Windows DPAPI 保护'],
    ['linux', '本机身份'],
  ] as const)('in the %s build, this device\'s trust line reads %s', (platform, line) => {
    setBuildPlatformForTests(platform);
    const { container } = render(<DevicesPage {...pageProps({})} />);
    const card = container.querySelector('.network-node-card[data-node-id="me"]')!;
    expect(within(card as HTMLElement).getByText(line)).toBeTruthy();
    expect(card.textContent).toContain(line);
    if (platform === 'linux') expect(card.textContent).not.toMatch(/DPAPI|Windows/);
  });

  it('draws a device whose fingerprint is no text without it', () => {
    const network = readNetworkSnapshot({ local: makeNode({ id: 'me', local: true }), nearby: [{ ...makeNode(), fingerprint: 5 }], brains: [], remoteTasks: [], brainTasks: [] });
    const { container } = render(<DevicesPage {...pageProps(network)} />);
    expect(container.querySelector('.network-node-card[data-node-id="peer-1"]')).toBeTruthy();
  });

  it('pairs an untrusted online device and refuses an offline one', () => {
    const props = pageProps({ nearby: [makeNode({ trusted: false }), makeNode({ id: 'off', online: false, trusted: false, addresses: [], port: 4100 })] });
    render(<DevicesPage {...props} />);
    const [online, offline] = screen.getAllByRole('button', { name: '与此设备配对' }) as HTMLButtonElement[];
    fireEvent.click(online!);
    expect(props.onRequestPairing).toHaveBeenCalledWith('peer-1');
    expect(offline!.disabled).toBe(true);
    expect(screen.getByText('端口 4100')).toBeTruthy();
    expect(screen.getByText('1 个在线，1 个离线')).toBeTruthy();
  });

  it('a card drawn before the handlers changed calls the new ones, and shows a changed device', () => {
    const nearby = [makeNode({ trusted: false }), makeNode({ id: 'peer-2', name: 'Second', trusted: false })];
    const first = pageProps({ nearby });
    const { rerender } = render(<DevicesPage {...first} />);
    const next = pageProps({ nearby: [nearby[0]!, { ...nearby[1]!, name: 'Renamed' }] });
    rerender(<DevicesPage {...next} />);
    fireEvent.click(screen.getAllByRole('button', { name: '与此设备配对' })[0]!);
    expect(next.onRequestPairing).toHaveBeenCalledWith('peer-1');
    expect(first.onRequestPairing).not.toHaveBeenCalled();
    expect(screen.getByText('Renamed')).toBeTruthy();
  });

  it('shows the code and confirmation of a pending pairing; offline it can only be cancelled', () => {
    const props = pageProps({ nearby: [makeNode({ trusted: false, online: false })], pairings: [pairing({ remoteConfirmed: true })] });
    render(<DevicesPage {...props} />);
    expect(screen.getByLabelText('配对码 123456')).toBeTruthy();
    expect(screen.getByText('对方已确认。请核对两台设备短码和指纹一致后确认。')).toBeTruthy();
    expect((screen.getByRole('button', { name: '短码一致，确认' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(props.onCancelPairing).toHaveBeenCalledWith('p1');
  });

  it('gives a non-owner the pairing state but no buttons', () => {
    render(
      <DevicesPage
        {...pageProps(
          { nearby: [makeNode({ id: 'a', trusted: false }), makeNode({ id: 'peer-1', trusted: false }), makeNode({ id: 't' })], pairings: [pairing()] },
          { owner: false },
        )}
      />,
    );
    expect(screen.getByLabelText('配对码 123456')).toBeTruthy();
    expect(screen.getByText('只有本机所有者可以管理设备信任。')).toBeTruthy();
    expect(screen.queryAllByRole('button').map((button) => button.textContent)).toEqual([]);
  });

  it('offers remark and revocation for a trusted device, with the channel state', () => {
    const props = pageProps({ nearby: [makeNode({ channelReady: false })] });
    render(<DevicesPage {...props} />);
    expect(screen.getByText('已建立设备信任 · 正在建立加密通道')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '撤销信任' }));
    fireEvent.click(screen.getByRole('button', { name: '编辑备注名' }));
    expect(props.onRevokeTrust).toHaveBeenCalledWith('peer-1');
    expect(props.onEditNodeRemark).toHaveBeenCalledWith('peer-1');
  });

  it('counts only nearby devices without a local identity', () => {
    render(<DevicesPage {...pageProps({ local: null, nearby: [makeNode(), makeNode({ id: 'b', online: false })] })} />);
    const overview = screen.getByText('在线节点').parentElement!;
    expect(within(overview).getByText('1')).toBeTruthy();
    expect(screen.getByText('节点身份尚未就绪，本机任务仍可继续使用。')).toBeTruthy();
  });
});

describe('BrainTopologyCard', () => {
  it.each([
    [12.4 * GIB, '12 GB'],
    [9.96 * GIB, '10.0 GB'],
    [null, '未知'],
  ])('formats %s bytes as %s', (bytes, text) => {
    expect(formatGigabytes(bytes)).toBe(text);
  });

  const brain = (overrides: Partial<Brain> = {}): Brain => ({
    id: 'b1', name: 'Studio', state: 'established', online: true, hosted: true, masterNodeID: 'me', queueDepth: 2,
    workers: [
      { nodeID: 'me', accepting: true, projects: [], load: { sampledAt: at(-30_000), availableSlots: 2, runningTasks: 1 } },
      { nodeID: 'stranger-node', accepting: false, projects: [], load: { sampledAt: at(-30_001), availableSlots: 1, runningTasks: 0 } },
    ],
    ...overrides,
  });

  it('counts a sample of exactly 30 s as current and names this device', () => {
    const { container } = render(<BrainTopologyCard brain={brain()} nodes={[]} localNodeID="me" now={NOW} />);
    expect(screen.getByText('本机 · ', { exact: false }).textContent).toBe('本机 · me');
    expect(screen.getByText('Worker 本机')).toBeTruthy();
    expect(screen.getByText('可立即执行 2 项')).toBeTruthy();
    expect(screen.getByText('其他机器任务并发上限：3')).toBeTruthy();
    expect(screen.getByText('Worker stranger')).toBeTruthy();
    expect(container.querySelectorAll('.brain-worker.stale')).toHaveLength(1);
    expect(screen.getAllByText(/并发上限/)).toHaveLength(1);
  });

  it.each([
    ['a GPU list that is no list', { hardware: { cpuModel: 'Ryzen', logicalCores: 16, memoryBytes: GIB, gpus: 'RTX' } }, 'GPU 无或未检测到'],
    ['an id that is no text', { nodeID: 12345678 }, '当前没有带可用槽位的受信 Worker 报告。'],
  ])('draws a Brain whose worker sends %s as the network reader hands it', (_case, fields, shown) => {
    const worker = { nodeID: 'peer-1', accepting: true, projects: [], ...fields };
    const [read] = readNetworkSnapshot({ nearby: [], brains: [{ ...brain(), workers: [worker] }] }).brains;
    const { container } = render(<BrainTopologyCard brain={read!} nodes={[]} localNodeID="me" now={NOW} />);
    expect(container.textContent).toContain(shown);
  });

  it('takes the limit from a valid concurrency report of the listed node', () => {
    const concurrency = { localOccupied: 0, remoteOccupied: 1, localExecuting: 0, remoteExecuting: 1, remoteLimit: 7 };
    const node = withQueue(makeNode({ id: 'stranger-node' }), { concurrency, sampledAt: at(0) });
    render(<BrainTopologyCard brain={brain({ state: 'provisional' })} nodes={[node]} localNodeID="me" now={NOW} />);
    expect(screen.getByText('形成中')).toBeTruthy();
    expect(screen.getByText('其他机器任务并发上限：7')).toBeTruthy();
  });
});
