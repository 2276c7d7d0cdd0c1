import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

import type { KnowledgeSearchEntry } from '../../records/knowledge';
import { KnowledgeLibrary } from './KnowledgeLibrary';
import { catalog, entry, fakeService } from './test-support/fake-knowledge';

const BRAIN = { id: 'bbbbbbbb-0000-4000-8000-000000000001', name: 'Research', online: true };

function remote(index: number): KnowledgeSearchEntry {
  return {
    id: `r-${index}`, brainID: BRAIN.id, nodeID: 'R'.repeat(32), nodeName: 'Build', kind: 'memory', name: `remote ${index}`,
    description: '', category: 'Ops', revision: 'c'.repeat(64), updatedAt: '2026-01-01T00:00:00.000Z',
  };
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('searching', () => {
  test('a Brain is searched once, 200 ms after the last keystroke; the local library never', async () => {
    const service = fakeService({
      'GET /knowledge': () => ({ body: catalog([entry({ name: 'alpha' }), entry({ name: 'beta' })], { brains: [BRAIN] }) }),
      'POST /knowledge/search': () => ({ body: { entries: [remote(1)], unavailable: [], next: null } }),
    });
    render(<KnowledgeLibrary projects={[]} />);
    await flush();
    const search = screen.getByRole('searchbox', { name: '搜索技能与记忆' });
    for (const text of ['a', 'al', 'alp']) {
      fireEvent.change(search, { target: { value: text } });
      await advance(100);
    }
    await advance(1_000);
    expect(service.count('POST', '/knowledge/search')).toBe(0);
    expect(screen.getByRole('button', { name: 'alpha' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'beta' })).toBeNull();

    fireEvent.change(screen.getByRole('combobox', { name: '知识库来源' }), { target: { value: BRAIN.id } });
    for (const text of ['d', 'de', 'dep']) {
      fireEvent.change(search, { target: { value: text } });
      await advance(150);
    }
    expect(service.count('POST', '/knowledge/search')).toBe(0);
    await advance(50);
    expect(service.bodies('POST', '/knowledge/search')).toEqual([{ brainID: BRAIN.id, text: 'dep', category: '' }]);
    expect(screen.getByRole('button', { name: 'remote 1' })).toBeTruthy();
  });

  test('"加载更多" appends the next page and hides at the end', async () => {
    const service = fakeService({
      'GET /knowledge': () => ({ body: catalog([], { brains: [BRAIN] }) }),
      'POST /knowledge/search': (body) =>
        body?.offset === 20
          ? { body: { entries: [remote(21)], unavailable: [], next: null } }
          : { body: { entries: Array.from({ length: 20 }, (_, index) => remote(index + 1)), unavailable: ['Laptop'], next: 20 } },
    });
    render(<KnowledgeLibrary projects={[]} />);
    await flush();
    fireEvent.change(screen.getByRole('combobox', { name: '知识库来源' }), { target: { value: BRAIN.id } });
    await advance(200);
    expect(screen.getByText('部分来源暂时不可用，当前目录可能不完整。')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '加载更多' }));
    await flush();
    expect(service.bodies('POST', '/knowledge/search').at(-1)).toEqual({ brainID: BRAIN.id, text: '', category: '', offset: 20 });
    expect(screen.getAllByRole('button', { name: /^remote \d+$/ })).toHaveLength(21);
    expect(screen.queryByRole('button', { name: '加载更多' })).toBeNull();
    expect(screen.queryByText('部分来源暂时不可用，当前目录可能不完整。')).toBeNull();
  });

  test('with a Brain source, "shared" counts as all and the overview strip is gone', async () => {
    const service = fakeService({
      'GET /knowledge': () => ({ body: catalog([entry({ sharedBrains: [BRAIN.id] })], { brains: [BRAIN] }) }),
      'POST /knowledge/search': () => ({ body: { entries: [], unavailable: [], next: null } }),
    });
    render(<KnowledgeLibrary projects={[]} />);
    await flush();
    fireEvent.click(within(screen.getByRole('group', { name: '共享状态总览' })).getByRole('button', { name: /已分享给 Brain/ }));
    fireEvent.change(screen.getByRole('combobox', { name: '知识库来源' }), { target: { value: BRAIN.id } });
    await advance(200);
    expect(screen.queryByRole('group', { name: '共享状态总览' })).toBeNull();
    expect(service.bodies('POST', '/knowledge/search')).toEqual([{ brainID: BRAIN.id, text: '', category: '' }]);
    expect(within(screen.getByRole('group', { name: '类型筛选' })).getByRole('button', { name: '全部' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('没有找到匹配的内容')).toBeTruthy();
  });

  test('a failed Brain search leaves an empty list that says so', async () => {
    fakeService({
      'GET /knowledge': () => ({ body: catalog([], { brains: [BRAIN] }) }),
      'POST /knowledge/search': () => ({ status: 503, body: { error: 'knowledge_brain_unavailable' } }),
    });
    render(<KnowledgeLibrary projects={[]} />);
    await flush();
    fireEvent.change(screen.getByRole('combobox', { name: '知识库来源' }), { target: { value: BRAIN.id } });
    await advance(200);
    expect(screen.getByText('暂时无法读取目录，请刷新重试。')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('来源 Node 或 Brain 暂时不可用，无法确认最新版。请恢复连接后重试。');
  });
});

describe('the outline', () => {
  test('categories select whole segments; blank ones list only under all categories', async () => {
    fakeService({
      'GET /knowledge': () => ({
        body: catalog([
          entry({ name: 'skill one', category: 'Skills', kind: 'skill' }),
          entry({ name: 'ops', category: 'Ops' }),
          entry({ name: 'opsfan', category: 'Opsfan' }),
          entry({ name: 'blank', category: ' / ' }),
        ]),
      }),
    });
    render(<KnowledgeLibrary projects={[]} />);
    await flush();
    const tree = screen.getByRole('tree', { name: '分类层级' });
    expect(within(tree).getAllByRole('treeitem').map((item) => item.textContent)).toEqual(['Ops1', 'Opsfan1', 'Skills1']);
    expect(screen.getByRole('button', { name: 'blank' })).toBeTruthy();

    fireEvent.click(within(tree).getByRole('button', { name: /^Ops1$/ }));
    expect(screen.getAllByRole('button', { name: /^(ops|opsfan|blank|skill one)$/ }).map((button) => button.textContent)).toEqual(['ops']);
    fireEvent.click(screen.getByRole('button', { name: '新建记忆' }));
    expect((screen.getByRole('textbox', { name: /^分类路径/ }) as HTMLInputElement).value).toBe('Ops');
    fireEvent.click(screen.getByRole('button', { name: '取消' }));

    fireEvent.click(within(tree).getByRole('button', { name: /^Skills1$/ }));
    fireEvent.click(screen.getByRole('button', { name: '新建记忆' }));
    expect((screen.getByRole('textbox', { name: /^分类路径/ }) as HTMLInputElement).value).toBe('');
  });
});
