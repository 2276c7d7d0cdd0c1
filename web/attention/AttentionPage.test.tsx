import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { Profiler } from 'react';

import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import { i18n } from '../shell/messages';
import { fakeBridge } from '../shell/test-support/fake-bridge';
import type { AttentionSnapshot } from './attention-records';
import { AttentionPage } from './AttentionPage';
import { initialAttentionState } from './attention-state';
import { attentionService, check, item, preferences, UUID_A, UUID_B } from './test-support/attention-fixtures';
import { useAttention, type AttentionController } from './useAttention';

const NOW = Date.parse('2026-12-13T08:00:00.000Z');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
});

afterEach(async () => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  resetBridgeForTests();
  await i18n.changeLanguage('zh-CN');
});

function controller(overrides: Partial<AttentionController> = {}): AttentionController {
  return {
    ...initialAttentionState,
    setFilter: vi.fn(),
    preferences: vi.fn(),
    previewSound: vi.fn(),
    refresh: vi.fn(),
    ...overrides,
  };
}

const snapshot = (items = [item('approval'), item('review', UUID_B)], prefs = preferences()): AttentionSnapshot => ({ items, preferences: prefs });
const filterButtons = () => within(screen.getByRole('group', { name: '待办分类' })).getAllByRole('button');

describe('before the first check answers', () => {
  it('shows dashes, an unknown status, locked preferences and the loading line', () => {
    render(<AttentionPage controller={controller()} open={vi.fn()} />);
    const section = screen.getByRole('region', { name: '待办中心' });
    expect(section.querySelector('.attention-total')?.textContent).toBe('—');
    expect(filterButtons().map((button) => button.textContent)).toEqual(['全部—', '待审批—', '待回答—', '执行中断—', '需要检查—']);
    expect(section.querySelector('[data-status]')?.getAttribute('data-status')).toBe('unknown');
    expect(screen.getByText('状态待确认')).toBeTruthy();
    expect((screen.getByRole('checkbox', { name: '桌面通知' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: '免打扰 1 小时' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('combobox', { name: '任务完成提示音' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('正在读取待办…').getAttribute('aria-busy')).toBe('true');
  });

  it('shows a first failure as an alert with the unavailable state', () => {
    render(<AttentionPage controller={controller({ error: '请求失败' })} open={vi.fn()} />);
    expect(screen.getByRole('alert').textContent).toBe('暂时无法读取待办：请求失败。');
    expect(screen.getByRole('status').textContent).toContain('待办暂时不可用');
    expect(screen.getByRole('status').querySelector('[data-error="true"]')).toBeTruthy();
  });
});

describe('with a snapshot', () => {
  it('counts all items in every filter, shows "review" under "全部" only, and opens a card', () => {
    const open = vi.fn();
    render(<AttentionPage controller={controller({ snapshot: snapshot() })} open={open} />);
    expect(filterButtons().map((button) => button.textContent)).toEqual(['全部2', '待审批1', '待回答0', '执行中断0', '需要检查0']);
    expect(filterButtons()[0]?.getAttribute('aria-pressed')).toBe('true');
    expect(filterButtons()[0]?.classList.contains('active')).toBe(true);
    const cards = document.querySelectorAll('.attention-card');
    expect([...cards].map((card) => card.getAttribute('data-attention-key'))).toEqual([`approval:${UUID_A}`, `review:${UUID_B}`]);
    expect(cards[1]?.querySelector('.attention-kind.review')?.textContent).toBe('已完成');
    expect(cards[0]?.querySelector('time')?.getAttribute('dateTime')).toBe('2026-12-13T08:00:00.000Z');
    fireEvent.click(cards[1]!);
    expect(open).toHaveBeenCalledWith(`local:${UUID_B}`, `review:${UUID_B}`);
  });

  it('draws an item whose kind is a name a plain object inherits as a card needing a check', () => {
    const odd = { ...item('failed', UUID_B), kind: 'constructor' } as unknown as ReturnType<typeof item>;
    render(<AttentionPage controller={controller({ snapshot: snapshot([odd]) })} open={vi.fn()} />);
    const badge = document.querySelector('.attention-card .attention-kind');
    expect(badge?.textContent).toBe('constructor');
    expect(badge?.querySelector('svg.lucide-circle-alert')).toBeTruthy();
  });

  it.each([
    ['failed', [item('approval')], '这个分类暂时没有待办'],
    ['all', [], '当前没有需要你处理的任务'],
  ] as const)('with the filter "%s" and nothing to show says so', (filter, items, text) => {
    render(<AttentionPage controller={controller({ snapshot: snapshot([...items]), filter })} open={vi.fn()} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByText('新的审批和提问会出现在这里。')).toBeTruthy();
  });

  it('keeps the last list under a later failure and shows refused toasts and silent sounds', () => {
    render(
      <AttentionPage
        controller={controller({ snapshot: snapshot(), error: '请求失败', notificationError: '通知目标无效', soundError: true })}
        open={vi.fn()}
      />,
    );
    expect(screen.getByRole('alert').textContent).toBe('待办暂未刷新：请求失败。下方保留上次状态。');
    expect(document.querySelectorAll('.attention-card')).toHaveLength(2);
    expect(screen.getByText('系统通知未发送：通知目标无效。你仍可在这里处理任务。')?.classList.contains('attention-notice')).toBe(true);
    expect(screen.getByText('提示音未播放，请检查系统音量并点击试听。')?.getAttribute('role')).toBe('status');
  });

  it('saves the whole preferences with one field changed', () => {
    const save = vi.fn();
    const prefs = preferences({ completionSound: 'bell' });
    render(<AttentionPage controller={controller({ snapshot: snapshot([], prefs), preferences: save })} open={vi.fn()} />);
    fireEvent.click(screen.getByRole('checkbox', { name: '桌面通知' }));
    fireEvent.change(screen.getByRole('combobox', { name: '任务完成提示音' }), { target: { value: 'pulse' } });
    fireEvent.click(screen.getByRole('button', { name: '免打扰 1 小时' }));
    expect(save.mock.calls).toEqual([
      [{ ...prefs, enabled: false }],
      [{ ...prefs, completionSound: 'pulse' }],
      [{ ...prefs, quietUntil: NOW + 3_600_000 }],
    ]);
  });

  it('disables the preview while the sound is "off" and previews the chosen one otherwise', () => {
    const previewSound = vi.fn();
    const { rerender } = render(
      <AttentionPage controller={controller({ snapshot: snapshot([], preferences({ completionSound: 'off' })), previewSound })} open={vi.fn()} />,
    );
    expect((screen.getByRole('button', { name: '试听' }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<AttentionPage controller={controller({ snapshot: snapshot([], preferences({ completionSound: undefined })), previewSound })} open={vi.fn()} />);
    expect((screen.getByRole('combobox', { name: '任务完成提示音' }) as HTMLSelectElement).value).toBe('chime');
    fireEvent.click(screen.getByRole('button', { name: '试听' }));
    expect(previewSound).toHaveBeenCalledWith('chime');
  });

  it.each([
    [true, '应用运行时提醒；通知只显示状态，不展示任务正文。'],
    [false, '系统通知在 Windows 安装版中提供。'],
  ])('in the desktop window (%s) notes where notifications come from', (inDesktop, note) => {
    setBridgeForTests(inDesktop ? fakeBridge().bridge : undefined);
    render(<AttentionPage controller={controller({ snapshot: snapshot() })} open={vi.fn()} />);
    expect(screen.getByText(note)).toBeTruthy();
    expect(document.querySelector('[data-status]')?.getAttribute('data-status')).toBe('on');
  });
});

describe('quiet periods', () => {
  it.each([
    ['20 minutes', 20 * 60_000],
    ['two hours', 2 * 3_600_000],
  ])('starts an hour of quiet from the moment of the click, %s after the last render', (_idle, idle) => {
    const save = vi.fn();
    let clockNow = NOW;
    const prefs = preferences({ quietUntil: null });
    render(<AttentionPage controller={controller({ snapshot: snapshot([], prefs), preferences: save })} open={vi.fn()} clock={() => clockNow} />);
    clockNow = NOW + idle;
    fireEvent.click(screen.getByRole('button', { name: '免打扰 1 小时' }));
    expect(save).toHaveBeenCalledWith({ ...prefs, quietUntil: NOW + idle + 3_600_000 });
  });

  it('shows the end time, offers to end it, and ends by itself within three seconds of its end', async () => {
    const save = vi.fn();
    const quietUntil = NOW + 5_000;
    const prefs = preferences({ quietUntil });
    render(<AttentionPage controller={controller({ snapshot: snapshot([], prefs), preferences: save })} open={vi.fn()} />);
    expect(document.querySelector('[data-status]')?.getAttribute('data-status')).toBe('quiet');
    expect(screen.getByText('免打扰至 08:00'.replace('08:00', new Date(quietUntil).toTimeString().slice(0, 5)))).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '结束免打扰' }));
    expect(save).toHaveBeenCalledWith({ ...prefs, quietUntil: null });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000 + 3_000);
    });
    expect(document.querySelector('[data-status]')?.getAttribute('data-status')).toBe('on');
    expect(screen.getByRole('button', { name: '免打扰 1 小时' })).toBeTruthy();
  });
});

describe('in English', () => {
  it('shows the page, the statuses and the alerts in English', async () => {
    await i18n.changeLanguage('en');
    render(<AttentionPage controller={controller({ snapshot: snapshot([item('failed', UUID_A, { title: 'Release notes' })]), error: '请求失败', soundError: true })} open={vi.fn()} />);
    const text = document.body.textContent ?? '';
    expect(text).not.toMatch(/[\u3400-\u9fff]/);
    expect(screen.getByRole('region', { name: 'To-dos' })).toBeTruthy();
  });
});

describe('rendering', () => {
  it('renders nothing again when a check answers the same as the last one', async () => {
    const service = attentionService([check({ items: [item('approval')] }), check({ items: [item('approval')] })]);
    vi.stubGlobal('fetch', service.fetch);
    const commits = vi.fn();
    function Host() {
      const attention = useAttention('local:user-1', vi.fn());
      return (
        <Profiler id="attention" onRender={commits}>
          <AttentionPage controller={attention} open={vi.fn()} />
        </Profiler>
      );
    }
    render(<Host />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(document.querySelectorAll('.attention-card')).toHaveLength(1);
    const settled = commits.mock.calls.length;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3_000 * 3);
    });
    expect(service.checks).toHaveLength(4);
    expect(commits.mock.calls.length).toBe(settled);
  });
});
