import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { NodeQueueRail, type NodeQueueRailProps } from './NodeQueueRail';

function props(overrides: Partial<NodeQueueRailProps>): NodeQueueRailProps {
  return {
    remoteConcurrency: 3, configure: vi.fn(), snapshot: null, tasks: [], items: [], nodeName: (id) => id,
    busy: false, error: '', open: vi.fn(), control: vi.fn(), stop: vi.fn(), pause: vi.fn(), ...overrides,
  };
}

describe("the plain queue rail's empty line", () => {
  it.each([
    ['before the first snapshot', {}, '正在读取本机队列', 'true'],
    ['with an empty snapshot', { snapshot: { version: 1, paused: false, entries: [] } }, '当前没有等待执行的会话', 'false'],
    ['after a failure', { error: '请求失败' }, '队列状态暂不可用', 'false'],
  ])('%s says "%s" and is busy only while it reads', (_name, overrides, text, busy) => {
    render(<NodeQueueRail {...props(overrides)} />);
    expect(screen.getByText(text).getAttribute('aria-busy')).toBe(busy);
  });
});
