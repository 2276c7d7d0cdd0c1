import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Task } from '../../records/task';
import { localItem, localNode, nodeID, uuid } from '../records/test-support/records';
import { ActivitySummary } from './ActivitySummary';
import { summarizeActivity } from './activity-summary';
import { buildActivityJourney } from './journey';
import { JourneyTrail } from './JourneyTrail';
import { holdsOpenActivity } from './open-activity';
import type { RouteFilesState } from './transfers';

const nodeName = (id: string) => `node-${id.slice(0, 1)}`;
const taskID = uuid(1);

function props(task: Partial<Task>, files: RouteFilesState[] = []) {
  const item = localItem({ id: taskID, ...task });
  const running = task.state === 'running';
  const summary = summarizeActivity({ label: running ? '运行中' : '待验收', tone: running ? 'active' : 'settled', files, attentionCount: 0, executionCount: 1 });
  const journey = buildActivityJourney({ conversationKey: item.key, localNodeID: localNode, conversation: item, transfers: summary.transfers });
  return { summary, journey, nodeName, identityKey: item.key, expanded: false, toggle: () => undefined, processID: 'detail' };
}

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  act(() => void document.dispatchEvent(new Event('visibilitychange')));
}

function reducedMotion(reduce: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: reduce && query.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
}

const section = (container: HTMLElement) => container.querySelector<HTMLElement>('.conversation-activity')!;

describe('the activity line through a run', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    reducedMotion(false);
    setVisibility('visible');
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    document.getSelection()?.removeAllRanges();
    setVisibility('visible');
  });

  it('counts its line as open while its detail is, for the transcript to keep the reader there', () => {
    const { container, rerender, unmount } = render(<ActivitySummary {...props({ state: 'running' })} />);
    const toggle = container.querySelector('.conversation-activity-toggle')!;
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(holdsOpenActivity(container)).toBe(false);
    rerender(<ActivitySummary {...props({ state: 'running' })} expanded />);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(holdsOpenActivity(container)).toBe(true);
    expect(holdsOpenActivity(document.createElement('div'))).toBe(false);
    unmount();
    expect(holdsOpenActivity(document.body)).toBe(false);
  });

  it('shows the record at once when the work ended while the page was hidden', () => {
    const { container, rerender } = render(<ActivitySummary {...props({ state: 'running' })} />);
    expect(section(container).dataset.phase).toBe('active');
    setVisibility('hidden');
    rerender(<ActivitySummary {...props({ state: 'review' })} />);
    expect(section(container).dataset.phase).toBe('quiet');
    setVisibility('visible');
    expect(section(container).dataset.phase).toBe('quiet');
    expect(container.textContent).toContain('过程记录');
  });

  it('holds "已完成" while text inside is selected, then folds within 200 ms once cleared', () => {
    const { container, rerender } = render(<ActivitySummary {...props({ state: 'running' })} />);
    rerender(<ActivitySummary {...props({ state: 'review' })} />);
    expect(section(container).dataset.phase).toBe('confirming');
    expect(container.querySelector('.activity-label')?.textContent).toBe('已完成');
    const range = document.createRange();
    range.selectNodeContents(container.querySelector('.activity-label')!);
    act(() => {
      document.getSelection()!.addRange(range);
      document.dispatchEvent(new Event('selectionchange'));
    });
    act(() => void vi.advanceTimersByTime(2000));
    expect(section(container).dataset.phase).toBe('confirming');
    act(() => {
      document.getSelection()!.removeAllRanges();
      document.dispatchEvent(new Event('selectionchange'));
    });
    expect(section(container).dataset.folding).toBe('true');
    act(() => void vi.advanceTimersByTime(200));
    expect(section(container).dataset.phase).toBe('quiet');
    expect(section(container).dataset.archivedNow).toBe('true');
  });

  it('with reduced motion turns into the record right after the hold, without folding', () => {
    reducedMotion(true);
    const { container, rerender } = render(<ActivitySummary {...props({ state: 'running' })} />);
    rerender(<ActivitySummary {...props({ state: 'review' })} />);
    act(() => void vi.advanceTimersByTime(649));
    expect(section(container).dataset.phase).toBe('confirming');
    act(() => void vi.advanceTimersByTime(1));
    expect(section(container).dataset).toMatchObject({ phase: 'quiet', folding: 'false', archivedNow: 'false' });
  });
});

describe('live paths', () => {
  const peers = ['A', 'B', 'C', 'D', 'E'].map(nodeID);
  const files = (bytes: number): RouteFilesState[] => [
    {
      route: { scope: 'local', taskID },
      value: { inputs: [], results: peers.map((peer, n) => ({ id: `f${n}`, name: `f${n}`, bytes: 100, state: 'local', deliveries: [{ peerNodeID: peer, state: 'sending', bytes }] })), canSave: false, canPublish: false, canRetry: false },
      fresh: true,
      loading: false,
      error: null,
      revision: 1,
    },
  ];

  afterEach(() => vi.unstubAllGlobals());

  it('shows three of five connections and the rest as a count', () => {
    reducedMotion(false);
    const { container } = render(<ActivitySummary {...props({ state: 'running' }, files(10))} />);
    expect(container.querySelectorAll('.journey-connection')).toHaveLength(3);
    expect(container.querySelector('.journey-more-paths')?.textContent).toBe('另有 2 条路径');
  });

  it.each([
    ['motion allowed', false, 3],
    ['reduced motion', true, 0],
  ])('pulses growing connections with %s', (_name, reduce, pulses) => {
    reducedMotion(reduce);
    const { container, rerender } = render(<ActivitySummary {...props({ state: 'running' }, files(10))} />);
    rerender(<ActivitySummary {...props({ state: 'running' }, files(20))} />);
    expect(container.querySelectorAll('.journey-wire-pulse')).toHaveLength(pulses);
  });
});

describe('the journey trail', () => {
  it('keeps a stage seen open on screen after it completes, outside the past-stage count', () => {
    const running = props({ state: 'running' }).journey;
    const { container, rerender } = render(<JourneyTrail journey={running} nodeName={nodeName} identityKey="k" />);
    expect(container.querySelectorAll('[data-journey-stage]')).toHaveLength(1);
    const done = props({ state: 'review' }).journey;
    rerender(<JourneyTrail journey={done} nodeName={nodeName} identityKey="k" />);
    const stage = container.querySelector<HTMLElement>('[data-journey-stage]');
    expect(stage?.dataset).toMatchObject({ past: 'true', retained: 'true' });
    expect(container.textContent).not.toContain('历史阶段');
    const fresh = render(<JourneyTrail journey={done} nodeName={nodeName} identityKey="k" />);
    expect(fresh.container.querySelectorAll('[data-journey-stage]')).toHaveLength(0);
    expect(fresh.container.textContent).toContain('历史阶段（1）');
  });
});
