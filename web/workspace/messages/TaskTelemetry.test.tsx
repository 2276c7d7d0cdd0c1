import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { TaskTelemetry as Telemetry } from '../../records/task';
import { makeTask } from '../../records/test-support/records';
import { TaskTelemetry } from './TaskTelemetry';

const telemetry = (overrides: Partial<Telemetry> = {}): Telemetry => ({
  sessionID: 's1',
  runAfter: 7,
  usage: { tokens: { input: 1200, output: 300, reasoning: null, cacheRead: 0, cacheWrite: 0, total: 1500 }, cost: 0.01234567891, assistantMessages: 2 },
  todos: { state: 'available', items: [{ status: 'completed', content: 'Read' }, { status: 'constructor', content: 'Odd' }], truncated: false },
  ...overrides,
});

describe('TaskTelemetry', () => {
  it('hides a record of another engine session', () => {
    const { container } = render(<TaskTelemetry task={makeTask({ sessionID: 's2', telemetry: telemetry() })} />);
    expect(container.innerHTML).toBe('');
  });

  it('shows the current usage and todo list', () => {
    const { container } = render(<TaskTelemetry task={makeTask({ telemetry: telemetry() })} />);
    expect(screen.getByText('已完成 1 / 2 项')).toBeTruthy();
    expect(screen.getByText('未提供')).toBeTruthy();
    expect([...container.querySelectorAll('.task-telemetry-todos li')].map((item) => item.textContent)).toEqual(['已完成 Read', '未知状态 Odd']);
  });

  it.each([
    ['an earlier run', { runAfter: 6 }, 'running', '执行已停止或中断，旧清单不作为当前进度。'],
    ['a stopped task', {}, 'stopped', '执行已停止或中断，旧清单不作为当前进度。'],
    ['an unavailable list', { todos: { state: 'unavailable', items: [], truncated: false } }, 'running', '官方执行清单暂不可用，任务执行不受影响。'],
    ['no list yet', { todos: undefined }, 'running', '本轮尚未提供官方执行清单。'],
  ])('explains %s', (_name, overrides, state, note) => {
    render(<TaskTelemetry task={makeTask({ state, telemetry: telemetry(overrides) })} />);
    expect(screen.getByText(note)).toBeTruthy();
  });
});
