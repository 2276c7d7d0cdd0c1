import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { NodeQueueEntry } from '../../records/network';
import { makeBootstrap } from '../../records/test-support/records';
import { stubApi } from '../test-support/fake-api';
import { at, makeNode, NOW, withQueue, withWorker } from '../test-support/nodes';
import { ConnectionDiagnosticsPage, type ConnectionDiagnosticsPageProps } from './ConnectionDiagnosticsPage';
import { diagnosisSummary, localDiagnosis, peerDiagnosis, recentSample } from './diagnoses';

afterEach(() => vi.unstubAllGlobals());

const codes = (checks: { code: string }[]) => checks.map((entry) => entry.code);
const stateOf = (checks: { code: string; state: string }[], code: string) => checks.find((entry) => entry.code === code)?.state;

describe('recentSample', () => {
  it.each([
    [-20_000, true],
    [-20_001, false],
    [60_000, true],
    [61_000, false],
  ])('a sample %i ms from now is recent: %s', (offset, recent) => {
    expect(recentSample(at(offset), NOW)).toBe(recent);
  });
});

describe('localDiagnosis', () => {
  it.each([
    [-59_000, true],
    [-60_000, false],
  ])('a probe %i ms old adds peer_probe: %s', (offset, present) => {
    const data = makeBootstrap();
    data.network.diagnostics = { lastProbe: { at: at(offset), stage: 'verified' }, mdnsActive: false, udpActive: true };
    expect(codes(localDiagnosis(data, true, NOW).checks).includes('peer_probe')).toBe(present);
  });

  it('lists the checks in order, with the missing project last', () => {
    const data = makeBootstrap();
    data.network.status = 'starting';
    const { checks } = localDiagnosis(data, false, NOW);
    expect(codes(checks)).toEqual(['backend', 'identity', 'discovery', 'engine', 'model', 'execution', 'project']);
    expect([stateOf(checks, 'backend'), stateOf(checks, 'discovery'), stateOf(checks, 'model')]).toEqual(['blocked', 'unknown', 'blocked']);
  });
});

describe('peerDiagnosis', () => {
  it('blocks protocol 2 whatever the rest', () => {
    expect(stateOf(peerDiagnosis(makeNode({ protocolVersion: 2 }), NOW).checks, 'protocol')).toBe('blocked');
  });

  it.each([
    [-20_000, 'ok'],
    [-20_001, 'unknown'],
    [60_000, 'ok'],
    [61_000, 'unknown'],
  ])('judges a load sample %i ms from now as %s', (offset, state) => {
    const node = withWorker(makeNode(), { sampledAt: at(offset) });
    expect(stateOf(peerDiagnosis(node, NOW).checks, 'execution')).toBe(state);
  });

  it('checks queue and files only while the channel is up', () => {
    expect(codes(peerDiagnosis(makeNode({ channelReady: false }), NOW).checks)).not.toContain('queue');
    const { checks } = peerDiagnosis(withQueue(makeNode({ capabilities: [] }), { paused: true }), NOW);
    expect([stateOf(checks, 'queue'), stateOf(checks, 'files')]).toEqual(['warning', 'warning']);
  });

  it('writes a summary for a device never contacted in this run', () => {
    const diagnosis = peerDiagnosis(makeNode({ lastContactAt: null, remark: 'Studio' }), NOW);
    const lines = diagnosisSummary(diagnosis, '2026-01-01T12:00:00.000Z').split('\n');
    expect(lines.slice(0, 5)).toEqual([
      'Tarnwey 连接诊断',
      '检查时间：2026-01-01T12:00:00.000Z',
      '范围：所选远端设备',
      '最近确认通信：本次启动尚未记录',
      'presence: ok · 设备在线',
    ]);
    expect(diagnosis.name).toBe('Studio');
  });
});

function pageProps(overrides: Partial<ConnectionDiagnosticsPageProps> = {}): ConnectionDiagnosticsPageProps {
  const data = makeBootstrap();
  data.network.paired = [makeNode({ id: 'p1', name: 'Paired' })];
  return { data, connected: true, queue: null, refresh: vi.fn(async () => {}), navigate: vi.fn(), ...overrides };
}

const blockedEntry = (index: number): NodeQueueEntry => ({
  id: `e${index}`, version: 1, state: 'waiting', position: index, blockReason: 'no_slot', source: { kind: 'local', taskID: `t${index}` }, updatedAt: at(0),
});

describe('ConnectionDiagnosticsPage', () => {
  it('shows the paused line and eight of nine blocked reasons', () => {
    render(<ConnectionDiagnosticsPage {...pageProps({ queue: { version: 1, paused: true, entries: Array.from({ length: 9 }, (_, i) => blockedEntry(i)) } })} />);
    expect(screen.getByText('整个队列已暂停，后续任务等待恢复。')).toBeTruthy();
    expect(document.querySelectorAll('.diagnostics-queue li')).toHaveLength(8);
  });

  it('lets a non-owner refresh without a retry request, with retry actions disabled', async () => {
    const api = stubApi(() => undefined);
    const props = pageProps();
    props.data = { ...props.data, user: { id: 'u2', owner: false, name: 'Bo' } };
    render(<ConnectionDiagnosticsPage {...props} />);
    fireEvent.click(screen.getByRole('button', { name: '刷新状态' }));
    expect(await screen.findByText('已刷新当前可见状态。')).toBeTruthy();
    expect(api.sent).toEqual([]);
    expect(props.refresh).toHaveBeenCalled();
    for (const button of screen.getAllByRole('button', { name: /重试连接/ })) expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  it('sends the retry for the chosen device', async () => {
    const api = stubApi(() => undefined);
    render(<ConnectionDiagnosticsPage {...pageProps({ initialNodeID: 'p1' })} />);
    fireEvent.click(screen.getByRole('button', { name: '刷新并重试' }));
    await screen.findByText('已发起发现与连接检查，状态会随收到的新消息更新。');
    expect(api.sent).toEqual([{ method: 'POST', path: '/network/diagnostics/retry', body: { nodeID: 'p1' } }]);
  });

  it('says when the chosen device has left the snapshot', () => {
    const props = pageProps({ initialNodeID: 'p1' });
    const { rerender } = render(<ConnectionDiagnosticsPage {...props} />);
    rerender(<ConnectionDiagnosticsPage {...props} data={{ ...props.data, network: { ...props.data.network, paired: [] } }} />);
    expect(screen.getByText('这台设备当前不在可见记录中。刷新后选择仍然存在的设备。')).toBeTruthy();
  });

  it('copies the summary, or says the clipboard is unavailable', async () => {
    const writeText = vi.fn(async (_text: string) => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(<ConnectionDiagnosticsPage {...pageProps({ initialNodeID: 'p1' })} />);
    fireEvent.click(screen.getByRole('button', { name: '复制摘要' }));
    await screen.findByText('已复制诊断摘要，未包含任务正文、路径、网络地址或凭据。');
    expect(writeText.mock.calls[0]![0]).toContain('范围：所选远端设备');
    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined });
    fireEvent.click(screen.getByRole('button', { name: '复制摘要' }));
    await waitFor(() => expect(screen.getByText('剪贴板不可用，请选中下方摘要手动复制。')).toBeTruthy());
    expect((screen.getByLabelText('可复制的诊断摘要') as HTMLTextAreaElement).value).toContain('presence: ok');
  });
});
