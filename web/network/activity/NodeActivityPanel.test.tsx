import { act, configure, fireEvent, render, screen, within } from '@testing-library/react';

import type { LocalFileActivityEntry, LocalFileActivitySource, NodeActivityResult } from './node-activity-records';
import { ModelActivityDetails } from './ModelActivityDetails';
import { NodeActivityPanel, type NodeActivityPanelProps } from './NodeActivityPanel';
import { activitySnapshot, knowledgeEntry, SAMPLED } from './test-support/snapshots';

// These render whole views; on a machine shared with parallel builds a render can take seconds,
// so waiting for what appears allows more than the usual second.
configure({ asyncUtilTimeout: 5_000 });

function fileStore(entries: LocalFileActivityEntry[]): LocalFileActivitySource & { entries: LocalFileActivityEntry[] } {
  const listeners = new Set<() => void>();
  const store = {
    entries,
    getSnapshot: () => store.entries,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dismiss: vi.fn((id: string) => {
      store.entries = store.entries.filter((entry) => entry.id !== id);
      listeners.forEach((listener) => listener());
    }),
    clear: vi.fn(() => {
      store.entries = [];
      listeners.forEach((listener) => listener());
    }),
  };
  return store;
}

const activity = (snapshot = activitySnapshot()): NodeActivityResult => ({ snapshot, now: SAMPLED, visible: true, loading: false });

function panel(overrides: Partial<NodeActivityPanelProps> = {}) {
  const props: NodeActivityPanelProps = {
    identity: 'user:node',
    owner: true,
    connected: true,
    network: { local: null, paired: [] },
    attentionItems: [],
    view: 'chat',
    openConnections: vi.fn(),
    openProjectFiles: vi.fn(),
    openKnowledge: vi.fn(),
    openAttention: vi.fn(),
    openDevices: vi.fn(),
    activity: activity(),
    ...overrides,
  };
  const view = render(<NodeActivityPanel {...props} />);
  return { ...view, props, update: (next: Partial<NodeActivityPanelProps>) => view.rerender(<NodeActivityPanel {...props} {...next} />) };
}

// jsdom lays nothing out; a connected anchor counts as having a box.
beforeEach(() => {
  vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(function (this: Element) {
    return (this.isConnected ? [new DOMRect(0, 0, 10, 10)] : []) as unknown as DOMRectList;
  });
});
afterEach(() => vi.restoreAllMocks());

describe('NodeActivityPanel', () => {
  test('a non-owner sees attention and devices only and nothing asks for activity', () => {
    const fetch = vi.spyOn(globalThis, 'fetch');
    panel({ owner: false, activity: undefined, attentionItems: [{ key: 'a' }] });
    expect(screen.getAllByRole('button').map((button) => button.getAttribute('aria-label'))).toEqual(['待办中心 · 1', '设备与模型']);
    expect(fetch).not.toHaveBeenCalled();
  });

  test("a panel handed the workspace's report runs no clock of its own", () => {
    vi.useFakeTimers();
    try {
      panel();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  test('two running knowledge operations show 2; a failure beside a running one warns', () => {
    const running = [knowledgeEntry({ id: 'a' }), knowledgeEntry({ id: 'b', action: 'save' })];
    const { update } = panel({ activity: activity(activitySnapshot({}, running)) });
    expect(screen.getByRole('button', { name: '查看知识活动' }).textContent).toContain('2');

    update({ activity: activity(activitySnapshot({}, [knowledgeEntry({ id: 'f', status: 'failed', completedAt: SAMPLED }), knowledgeEntry({ id: 'r', action: 'read' })])) });
    const badge = screen.getByRole('button', { name: '查看知识活动' });
    expect(badge.getAttribute('title')).toBe('读取知识 · 有操作未完成');
    expect([...badge.classList]).toEqual(expect.arrayContaining(['running', 'has-failure']));
    expect(badge.querySelector('.operation-badge-warning')).not.toBeNull();
  });

  test.each([
    [1_250, '≈1.3k', false],
    [null, '—', true],
  ])('an output rate of %s shows %s', (rate, text, unknown) => {
    panel({ activity: activity(activitySnapshot({ outputTokensPerSecond: rate, counts: { active: 1, generating: 1, tools: 0, waiting: 0, failed: 0 } })) });
    const meter = screen.getByRole('button', { name: '查看模型活动' });
    expect(meter.querySelector('.rail-rate-value')!.textContent).toContain(text);
    expect(meter.querySelector('.rail-rate-value')!.classList.contains('unknown')).toBe(unknown);
    fireEvent.click(meter);
    const output = within(screen.getByRole('dialog', { name: '此Node的模型活动' })).getAllByTitle('近3秒流式文本与推理增量的估算速率')[0]!;
    expect(output.textContent).toContain(text);
    expect(output.classList.contains('unknown')).toBe(unknown);
  });

  test('a dismissal answered "dismissed: false" changes nothing; a failed one asks to retry', async () => {
    const reply = vi.spyOn(globalThis, 'fetch').mockResolvedValueOnce(new Response('{"dismissed":false}', { status: 200 }));
    const entry = knowledgeEntry({ status: 'failed', completedAt: SAMPLED, error: 'knowledge_busy' });
    panel({ activity: activity(activitySnapshot({}, [entry])) });
    fireEvent.click(screen.getByRole('button', { name: '查看知识活动' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '清除此提示' })));
    expect(reply).toHaveBeenCalledWith('/api/node-activity/knowledge/dismiss', expect.objectContaining({ body: '{"id":"k1"}' }));
    expect(screen.getByText('查找知识')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    reply.mockRejectedValueOnce(new TypeError('offline'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '清除此提示' })));
    expect(screen.getByRole('alert').textContent).toContain('提示未清除，请重试。');
  });

  test('a dismissed entry disappears until the service reports a new occurrence', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{"dismissed":true}', { status: 200 }));
    const entry = knowledgeEntry({ status: 'failed', completedAt: SAMPLED });
    const { update } = panel({ activity: activity(activitySnapshot({}, [entry])) });
    fireEvent.click(screen.getByRole('button', { name: '查看知识活动' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '清除此提示' })));
    expect(screen.queryByRole('button', { name: '查看知识活动' })).toBeNull();
    update({ activity: activity(activitySnapshot({}, [{ ...entry, occurrences: 2, updatedAt: SAMPLED }])) });
    expect(screen.getByRole('button', { name: '查看知识活动' })).toBeTruthy();
  });

  test('a failed file read stays under the file badge with its text until dismissed', () => {
    const files = fileStore([{ id: 'f1', kind: 'file-read', state: 'failed', label: 'plan.xlsx', startedAt: 1, errorCode: 'office_too_large' }]);
    panel({ fileActivity: files });
    fireEvent.click(screen.getByRole('button', { name: '查看文件活动' }));
    const list = screen.getByRole('dialog', { name: '文件活动' });
    expect(list.textContent).toContain('读取文件 · plan.xlsx');
    expect(list.textContent).toContain('文件较大，内置预览支持最大 32 MiB。请使用系统应用打开。');
    act(() => fireEvent.click(within(list).getByRole('button', { name: '清除此提示' })));
    expect(files.dismiss).toHaveBeenCalledWith('f1');
    expect(screen.queryByRole('button', { name: '查看文件活动' })).toBeNull();
  });

  test('a panel mounted afresh for another identity also empties the file list', () => {
    const files = fileStore([{ id: 'f1', kind: 'file-save', state: 'failed', startedAt: 1, errorCode: 'office_busy' }]);
    const first = panel({ fileActivity: files, identity: 'a:node' });
    first.unmount();
    expect(files.clear).not.toHaveBeenCalled();
    panel({ fileActivity: files, identity: 'b:node' });
    expect(files.clear).toHaveBeenCalledTimes(1);
  });

  test('another identity empties the file list and closes the popover', () => {
    const files = fileStore([{ id: 'f1', kind: 'file-save', state: 'running', startedAt: 1 }]);
    const { update } = panel({ fileActivity: files });
    fireEvent.click(screen.getByRole('button', { name: '查看文件活动' }));
    expect(screen.getByRole('dialog', { name: '文件活动' })).toBeTruthy();
    update({ identity: 'other:node' });
    expect(files.clear).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('button', { name: '查看文件活动' })).toBeNull();
  });

  test('Escape closes the popover and returns focus to its anchor; a second click toggles it', () => {
    panel();
    const meter = screen.getByRole('button', { name: '查看模型活动' });
    fireEvent.click(meter);
    const dialog = screen.getByRole('dialog', { name: '此Node的模型活动' });
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: '关闭' }));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(meter);
    fireEvent.click(meter);
    fireEvent.click(meter);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('new attention items bounce the count', () => {
    vi.useFakeTimers();
    try {
      const { update } = panel({ attentionItems: [{ key: 'a' }] });
      update({ attentionItems: [{ key: 'a' }, { key: 'b' }] });
      const count = () => document.querySelector('.attention-count')!;
      expect(count().classList.contains('activity-bounce')).toBe(true);
      act(() => vi.advanceTimersByTime(650));
      expect(count().classList.contains('activity-bounce')).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the models popover's state line", () => {
  it.each([
    ['loading', 'true'],
    ['idle', 'false'],
    ['unavailable', 'false'],
  ] as const)('in the state %s is busy: %s', (state, busy) => {
    render(<ModelActivityDetails snapshot={null} state={state} />);
    expect(screen.getByRole('status').getAttribute('aria-busy')).toBe(busy);
  });
});

describe("the rail's hover texts", () => {
  // The desktop shell keeps a pressed element's tooltip back; the page keeps every title.
  it.each([
    ['待办中心', '待办中心'],
    ['设备与模型', '设备与模型'],
    ['知识', '技能与记忆'],
  ])('%s keeps its title through a press', (name, title) => {
    panel();
    const entry = screen.getByRole('button', { name });
    expect(entry.getAttribute('title')).toBe(title);
    fireEvent.pointerDown(entry);
    expect(entry.getAttribute('title')).toBe(title);
  });
});
