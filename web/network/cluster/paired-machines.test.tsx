import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Node } from '../../records/network';
import { makeBootstrap } from '../../records/test-support/records';
import { ClockContext } from '../../shell/clock';
import { applyLoadedNetwork } from '../../shell/live/snapshot';
import { manualClock } from '../../shell/test-support/manual-clock';
import { makeNode, NOW, at, withWorker } from '../test-support/nodes';
import { machinePanelPosition } from './machine-panel';
import type { PairedMachinesRailProps } from '../../workspace/mounts/mount-props';
import { PairedMachinesRail } from './PairedMachinesRail';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

const rail = (nodes: Node[], overrides: Partial<PairedMachinesRailProps> = {}) => (
  <PairedMachinesRail nodes={nodes} items={[]} connected owner remark={vi.fn()} remove={vi.fn()} {...overrides} />
);
const infoButton = (name: string) => screen.getByRole('button', { name: `${name} 的机器详情` });
const panel = (name: string) => screen.queryByRole('dialog', { name: `${name} 的机器详情` });

describe('panel placement', () => {
  it.each([
    ['left of the button', { left: 600, top: 100, right: 620 }, { left: 254, top: 88 }],
    ['right of the button near the left edge', { left: 40, top: 100, right: 60 }, { left: 70, top: 88 }],
    ['clamped at the bottom', { left: 600, top: 700, right: 620 }, { left: 254, top: 488 }],
  ])('%s', (_name, button, position) => {
    expect(machinePanelPosition(button, { width: 336, height: 300 }, { width: 1000, height: 800 })).toEqual(position);
  });
});

describe('PairedMachinesRail', () => {
  it.each([
    ['has no GPU list', { gpus: undefined }, '未提供 GPU 信息'],
    ['names its CPU with something other than text', { cpuModel: { name: 'Ryzen' } }, '16'],
  ])('shows the details of a peer whose hardware report %s', (_case, fields, shown) => {
    const reported = withWorker(makeNode({ name: 'Alpha' }));
    const peer = { ...reported, worker: { ...reported.worker!, hardware: { ...reported.worker!.hardware!, ...fields } } } as unknown as Node;
    const data = applyLoadedNetwork(makeBootstrap(), { ...makeBootstrap().network, paired: [peer] })!;
    render(rail(data.network.paired!));
    fireEvent.click(infoButton('Alpha'));
    expect(panel('Alpha')?.textContent).toContain(shown);
  });

  it('keeps the panel open when the pointer moves into it within 160 ms, and closes it 160 ms after leaving both', () => {
    render(rail([makeNode({ name: 'Alpha' })]));
    fireEvent.pointerEnter(infoButton('Alpha'), { pointerType: 'mouse' });
    expect(panel('Alpha')).toBeTruthy();
    fireEvent.pointerLeave(infoButton('Alpha'));
    act(() => vi.advanceTimersByTime(100));
    fireEvent.pointerEnter(panel('Alpha')!);
    act(() => vi.advanceTimersByTime(200));
    expect(panel('Alpha')).toBeTruthy();
    fireEvent.pointerLeave(panel('Alpha')!);
    act(() => vi.advanceTimersByTime(159));
    expect(panel('Alpha')).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(panel('Alpha')).toBeNull();
  });

  it('opens one panel at a time and closes it on Escape', () => {
    render(rail([makeNode({ id: 'a', name: 'Alpha' }), makeNode({ id: 'b', name: 'Beta' })]));
    fireEvent.click(infoButton('Alpha'));
    fireEvent.click(infoButton('Beta'));
    expect(panel('Alpha')).toBeNull();
    expect(panel('Beta')).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(panel('Beta')).toBeNull();
  });

  it('closes the panel of a machine that goes offline unless the offline group is open', () => {
    const alpha = makeNode({ name: 'Alpha' });
    const { rerender } = render(rail([alpha]));
    fireEvent.click(infoButton('Alpha'));
    rerender(rail([{ ...alpha, online: false }]));
    expect(panel('Alpha')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /离线/ }));
    fireEvent.click(infoButton('Alpha'));
    rerender(rail([{ ...alpha, channelReady: false }]));
    expect(panel('Alpha')).toBeTruthy();
  });

  it.each([
    [85, true],
    [84.9, false],
  ])('a hardware value of %d turns the meter amber: %s', (cpu, alert) => {
    render(rail([withWorker(makeNode({ name: 'Alpha' }), { cpuPercent: cpu })]));
    expect(screen.getByRole('img', { name: `硬件负载 ${Math.round(cpu)}%` }).classList.contains('alert')).toBe(alert);
  });

  it("a card whose load sample outlives the clock's tick shows it as unknown at the next tick, the others as they were", () => {
    // Alpha's sample turns 30 s old between the ticks at 25 s and 30 s; Beta's stays fresh.
    render(
      rail([
        withWorker(makeNode({ id: 'a', name: 'Alpha' }), { cpuPercent: 50, sampledAt: at(0) }),
        withWorker(makeNode({ id: 'b', name: 'Beta' }), { cpuPercent: 60, sampledAt: at(20_000) }),
      ]),
    );
    act(() => vi.advanceTimersByTime(25_000));
    expect(screen.getByRole('img', { name: '硬件负载 50%' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(5_000));
    expect(screen.getByRole('img', { name: '硬件负载 未知' })).toBeTruthy();
    expect(screen.getByRole('img', { name: '硬件负载 60%' })).toBeTruthy();
  });

  it('shows an unknown queue as a dash with the status, and no owner buttons for others', () => {
    render(rail([withWorker(makeNode({ name: 'Alpha' }), { sampledAt: at(-40_000) })], { owner: false }));
    expect(screen.getByText('—/10')).toBeTruthy();
    expect(screen.getByText('队列 · 在线 · 负载未知')).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: '任务容量' }).getAttribute('aria-valuenow')).toBeNull();
    expect(screen.queryByRole('button', { name: /删除配对机器/ })).toBeNull();
  });

  it('lets a load report age on the page clock: thirty seconds later the machine reads as load unknown', () => {
    const clock = manualClock(NOW);
    render(<ClockContext.Provider value={clock}>{rail([withWorker(makeNode({ name: 'Alpha' }))])}</ClockContext.Provider>);
    expect(screen.queryByText('队列 · 在线 · 负载未知')).toBeNull();
    act(() => clock.advance(29_999));
    expect(screen.queryByText('队列 · 在线 · 负载未知')).toBeNull();
    act(() => clock.advance(5_000));
    expect(screen.getByText('队列 · 在线 · 负载未知')).toBeTruthy();
  });
});
