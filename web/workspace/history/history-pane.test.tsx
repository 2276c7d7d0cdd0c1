import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../../records/bootstrap';
import { applyLoadedSnapshot, applyTaskStream } from '../../shell/live/snapshot';
import { i18n } from '../../shell/messages';
import { makeBootstrap, makeTask, streamedMessage, uuid } from '../../records/test-support/records';
import type { ConversationItem } from '../records/conversation-items';
import { useConversationItems } from '../records/use-conversation-items';
import { formatShortDateTime } from '../messages/short-date';
import type { HistoryControl } from '../operations/history-control';
import type { WorkspaceView } from '../view/workspace-view';
import { HistoryPane, type HistoryPaneProps } from './HistoryPane';

// Each row draws its short state once per render: counting those calls counts row renders.
const rowRenders = vi.hoisted(() => new Map<string, number>());
vi.mock('../records/conversation-status', async (original) => {
  const actual = await original<typeof import('../records/conversation-status')>();
  return {
    ...actual,
    conversationItemShortStateText: (item: ConversationItem) => {
      rowRenders.set(item.key, (rowRenders.get(item.key) ?? 0) + 1);
      return actual.conversationItemShortStateText(item);
    },
  };
});

const tasks = Array.from({ length: 200 }, (_, index) =>
  makeTask({
    id: uuid(index + 1),
    title: `Task ${index}`,
    sessionID: 's',
    runAfter: 1,
    messages: [streamedMessage(`m${index}`, 'Hi', 1)],
    updatedAt: `2025-01-01T00:${String(59 - Math.floor(index / 60)).padStart(2, '0')}:${String(59 - (index % 60)).padStart(2, '0')}.000Z`,
  }),
);

const noop = () => undefined;

function Harness({ data, ...overrides }: { data: Bootstrap } & Partial<HistoryPaneProps>) {
  const items = useConversationItems(data);
  return (
    <HistoryPane
      controlRef={createRef<HistoryControl>()}
      items={items}
      data={data}
      selectedKey={null}
      view="chat"
      narrow={false}
      drawerOpen={false}
      busy={false}
      connected
      nodeName={(id) => `Node ${id.slice(0, 6)}`}
      draftKeys={new Set()}
      queueEntries={[]}
      perform={async (action) => {
        await action();
        return true;
      }}
      openItem={noop}
      clearSearchMatch={noop}
      searchTyped={noop}
      newConversation={noop}
      openProfile={null}
      pin={noop}
      rename={noop}
      remove={noop}
      alias={noop}
      copied={noop}
      {...overrides}
    />
  );
}

beforeEach(() => rowRenders.clear());

describe('a streamed chunk at scale', () => {
  it('keeps every other conversation item as the same object, and an unchanged reload as the same list', () => {
    const first = makeBootstrap({ tasks });
    const hook = renderHook(({ data }: { data: Bootstrap }) => useConversationItems(data), { initialProps: { data: first } });
    const before = hook.result.current;

    const streamed = applyTaskStream(first, { taskID: uuid(7), sessionID: 's', runAfter: 1, message: streamedMessage('m6', 'Hi there', 2) })!;
    hook.rerender({ data: streamed });
    const after = hook.result.current;
    const changed = after.filter((item, index) => item !== before[index]).map((item) => item.key);
    expect(changed).toEqual([`local:${uuid(7)}`]);

    hook.rerender({ data: applyLoadedSnapshot(streamed, JSON.parse(JSON.stringify(streamed)) as Bootstrap) });
    expect(hook.result.current).toBe(after);
  });

  it('redraws only the streamed conversation, and draws only the rows near the viewport', () => {
    const first = makeBootstrap({ tasks });
    const view = render(<Harness data={first} />);
    const drawn = view.container.querySelectorAll('.history-row').length;
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(60);
    rowRenders.clear();
    const streamed = applyTaskStream(first, { taskID: uuid(3), sessionID: 's', runAfter: 1, message: streamedMessage('m2', 'Hi there', 2) })!;
    view.rerender(<Harness data={streamed} />);
    expect([...rowRenders.keys()]).toEqual([`local:${uuid(3)}`]);
  });

  it('always draws the selected row, however far down it is', () => {
    const view = render(<Harness data={makeBootstrap({ tasks })} selectedKey={`local:${uuid(200)}`} />);
    const row = view.container.querySelector(`[data-conversation-key="local:${uuid(200)}"]`);
    expect(row?.querySelector('.conversation-item')?.getAttribute('aria-current')).toBe('page');
  });
});

describe('rows', () => {
  const completed = makeTask({ id: uuid(1), title: 'Done', state: 'accepted' });
  const running = makeTask({ id: uuid(2), title: 'Busy', state: 'running' });

  it('shows a draft of a completed conversation as a badge instead of its time, without the pencil', () => {
    const view = render(<Harness data={makeBootstrap({ tasks: [completed] })} draftKeys={new Set([`local:${uuid(1)}`])} />);
    const row = view.container.querySelector('.history-row')!;
    expect(row.querySelector('.conversation-draft-badge')?.textContent).toBe('草稿');
    expect(row.querySelector('.conversation-draft-mark')).toBeNull();
    expect(row.querySelector('time')).toBeNull();
    expect(within(row as HTMLElement).getByRole('button', { name: /^Done/ }).getAttribute('aria-label')).toContain('草稿');
  });

  it('refuses the recycle bin while the conversation runs, with the reason', async () => {
    render(<Harness data={makeBootstrap({ tasks: [running] })} />);
    // Its menu button's tooltip: what it is, the state, the source (none here) and the full date.
    expect(screen.getByRole('button', { name: '会话操作：Busy' }).title.split('\n')).toEqual(['更多操作', '执行中', formatShortDateTime(running.updatedAt)]);
    await userEvent.click(screen.getByRole('button', { name: '会话操作：Busy' }));
    const trash = screen.getByRole('menuitem', { name: /移入回收站/ });
    expect(trash.getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByText('请先停止会话并等待处理完成')).toBeTruthy();
  });

  it('searches, shows the hit under the row and opens at it', async () => {
    const openItem = vi.fn();
    const data = makeBootstrap({
      tasks: [makeTask({ id: uuid(5), title: 'Alpha', description: 'find the needle here', messages: [streamedMessage('a', 'answer with needle')] }), completed],
    });
    render(<Harness data={data} openItem={openItem} />);
    const box = screen.getByRole('searchbox', { name: '搜索会话' });
    fireEvent.change(box, { target: { value: 'needle' } });
    expect(await screen.findByText('找到 1 条会话')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Done/ })).toBeNull();
    const excerpt = screen.getByRole('button', { name: '查看 Alpha 中的匹配内容' });
    expect(excerpt.textContent).toContain('需求正文 · 2 个匹配片段');
    act(() => void fireEvent.keyDown(box, { key: 'Enter' }));
    expect(openItem).toHaveBeenCalledWith(expect.objectContaining({ key: `local:${uuid(5)}` }), expect.objectContaining({ id: JSON.stringify(['requirement', '', '', 0, '']) }));
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.getByRole('button', { name: /^Done/ })).toBeTruthy();
  });

  it('marks the pressed status segment and hides the pill for a source filter', async () => {
    const view = render(<Harness data={makeBootstrap({ tasks: [completed, running] })} />);
    const segment = view.container.querySelector('.history-status-segment')!;
    await userEvent.click(screen.getByRole('button', { name: '进行中' }));
    expect(segment.getAttribute('data-active-index')).toBe('1');
    expect(screen.queryByRole('button', { name: /^Done/ })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '筛选会话，已启用 1 项' }));
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '筛选会话来源' }), 'incoming');
    expect(screen.getByRole('button', { name: '筛选会话，已启用 2 项' })).toBeTruthy();
    expect(segment.getAttribute('data-active-index')).toBe('-1');
    expect(screen.getByText('没有符合筛选条件的会话')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: '显示全部会话' }));
    expect(segment.getAttribute('data-active-index')).toBe('0');
  });
});

describe('the draft tools', () => {
  const key = `local:${uuid(1)}`;
  const data = makeBootstrap({ tasks: [makeTask({ id: uuid(1), title: 'Done', state: 'accepted' })] });
  const tools = (container: HTMLElement) => {
    const row = container.querySelector<HTMLElement>('.history-draft-tools');
    return row ? within(row).queryAllByRole('button').map((button) => button.textContent) : null;
  };

  // The row is there only for a tool to show: the new conversation's own draft, open in the
  // conversation view, is no reason for it.
  it.each<[string, string[], string | null, WorkspaceView, string[] | null]>([
    ['no draft', [], null, 'chat', null],
    ['the new draft, open', ['new'], null, 'chat', null],
    ['the new draft, another conversation open', ['new'], key, 'chat', ['继续新会话草稿']],
    ['the new draft, a settings view open', ['new'], null, 'models', ['继续新会话草稿']],
    ["a conversation's draft, the new one open", [key], null, 'chat', ['草稿 1']],
    ['both drafts, that conversation open', ['new', key], key, 'chat', ['草稿 1', '继续新会话草稿']],
  ])('with %s: %j', (_case, drafts, selectedKey, view, shown) => {
    const rendered = render(<Harness data={data} draftKeys={new Set(drafts)} selectedKey={selectedKey} view={view} />);
    expect(tools(rendered.container)).toEqual(shown);
  });

  it('keeps the drafts toggle while it is pressed, after the last draft went', async () => {
    const rendered = render(<Harness data={data} draftKeys={new Set([key])} />);
    await userEvent.click(screen.getByRole('button', { name: '草稿 1' }));
    rendered.rerender(<Harness data={data} draftKeys={new Set()} />);
    expect(tools(rendered.container)).toEqual(['草稿 0']);
    expect(screen.getByRole('button', { name: '草稿 0' }).getAttribute('aria-pressed')).toBe('true');
  });
});

describe('the mark that brings an opened conversation into view', () => {
  const key = `local:${uuid(1)}`;
  const data = makeBootstrap({ tasks: [makeTask({ id: uuid(1), title: 'Opened' }), makeTask({ id: uuid(2), title: 'Other' })] });

  // Opened into the narrow layout, the row waits for the drawer; the mark is used (the row focused)
  // when the drawer opens, unless the conversation view was left for a settings view meanwhile.
  it.each<[string, WorkspaceView[], boolean]>([
    ['staying in the conversation', [], true],
    ['passing through the attention view', ['attention'], true],
    ['leaving for a settings view', ['models'], false],
  ])('held for the closed drawer, after %s', (_, passedViews, used) => {
    const controlRef = createRef<HistoryControl>();
    const props = { data, controlRef, selectedKey: key, narrow: true };
    const view = render(<Harness {...props} />);
    act(() => controlRef.current!.reveal(key));
    for (const passed of passedViews) view.rerender(<Harness {...props} view={passed} />);
    view.rerender(<Harness {...props} view="chat" drawerOpen />);
    const row = view.container.querySelector(`[data-conversation-key="${key}"] .conversation-item`);
    expect(row).not.toBeNull();
    expect(document.activeElement === row).toBe(used);
  });
});

describe('language', () => {
  afterEach(async () => {
    await act(() => i18n.changeLanguage('zh-CN'));
  });

  it('names the group without a working folder in the language switched to, in every drawn row', async () => {
    const view = render(<Harness data={makeBootstrap({ tasks: [makeTask({ id: uuid(1), title: 'Done', state: 'accepted' })] })} />);
    expect(view.container.textContent).toContain('未指定工作目录');
    await act(() => i18n.changeLanguage('en'));
    expect(view.container.textContent).toContain('No working folder');
    expect(view.container.textContent).not.toMatch(/[\u3400-\u9fff]/);
  });
});
