import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

import type { ResourceDirectoryNode } from '../../records/knowledge';
import { fakeService } from '../knowledge/test-support/fake-knowledge';
import { ResourceDirectorySection } from './ResourceDirectorySection';
import { capabilityText, resourceDirectoryStatusText, workDirectoryText } from './resource-directory-status';

const LOCAL = 'L'.repeat(32);
const PROJECTS = [{ id: 'p1', name: 'web', directory: '/srv/web' }];

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('status and directory texts', () => {
  test.each([
    [{ status: 'current', head: { state: 'unconfigured' } }, '尚未选择工作目录', '尚未选择工作目录'],
    [{ status: 'current', head: { state: 'scanning', workspaceName: 'w' } }, '正在建立目录', 'w'],
    [{ status: 'current', head: { state: 'ready', workspaceName: 'w' } }, '目录已更新', 'w'],
    [{ status: 'current', head: { state: 'partial' } }, '已建立部分目录', '目录尚未确认'],
    [{ status: 'current', head: { state: 'error' } }, '目录更新失败', '目录尚未确认'],
    [{ status: 'current' }, '目录尚未确认', '目录尚未确认'],
    [{ status: 'stale', head: { state: 'ready', workspaceName: 'w' } }, '等待更新', 'w'],
    [{ status: 'offline', head: { state: 'ready', workspaceName: 'last-dir' } }, '离线 · 保留上次目录', 'last-dir'],
    [{ status: 'unsupported' }, '此版本未提供资源目录', '目录尚未确认'],
    [{ status: 'unknown' }, '目录尚未确认', '目录尚未确认'],
    [{ status: 'timeout' }, '查询超时', '目录尚未确认'],
  ])('%j → %s / %s', (fields, status, directory) => {
    const node = { nodeID: 'O'.repeat(32), ...fields } as ResourceDirectoryNode;
    expect(resourceDirectoryStatusText(node)).toBe(status);
    expect(workDirectoryText(node, LOCAL, PROJECTS)).toBe(directory);
  });

  test('this Node shows its full path, or the registered name when the project is not listed', () => {
    const head = { state: 'ready' as const, workspaceID: 'p1', workspaceName: 'web' };
    expect(workDirectoryText({ nodeID: LOCAL, status: 'current', head }, LOCAL, PROJECTS)).toBe('/srv/web');
    expect(workDirectoryText({ nodeID: LOCAL, status: 'current', head: { ...head, workspaceID: 'p9' } }, LOCAL, PROJECTS)).toBe('web');
    expect(workDirectoryText({ nodeID: 'O'.repeat(32), status: 'current', head }, LOCAL, PROJECTS)).toBe('web');
  });

  test.each([
    [{ status: 'available' }, '可用'],
    [{ status: 'available', version: '1.2' }, '1.2'],
    [{ status: 'unavailable', version: '1.2' }, '未发现'],
    [{ status: 'checking' }, '待确认'],
  ])('capability %j → %s', (fields, text) => {
    expect(capabilityText({ id: 'c', name: 'c', ...fields })).toBe(text);
  });
});

describe('ResourceDirectorySection', () => {
  const props = { nodeName: (id: string) => (id === LOCAL ? '本机' : `Node ${id.slice(0, 6)}`), localNodeID: LOCAL, projects: PROJECTS };

  test('an unconfirmed entry says so twice; capabilities are listed', () => {
    render(
      <ResourceDirectorySection
        {...props}
        refresh={vi.fn()}
        nodes={[
          { nodeID: 'O'.repeat(32), status: 'current' },
          { nodeID: LOCAL, status: 'current', head: { state: 'ready', workspaceID: 'p1', capabilities: [{ id: 'm', name: 'Model', status: 'available' }] } },
        ]}
      />,
    );
    const [other, local] = screen.getAllByRole('article');
    expect(within(other!).getAllByText('目录尚未确认')).toHaveLength(2);
    expect(within(local!).getByText('/srv/web')).toBeTruthy();
    expect(within(local!).getByText('Model · 可用')).toBeTruthy();
  });

  test('"更新目录" asks the service, then reloads; a failure shows under the list', async () => {
    const service = fakeService({ 'POST /resources/refresh': () => ({ body: {} }) });
    const refresh = vi.fn(async () => undefined);
    render(<ResourceDirectorySection {...props} refresh={refresh} nodes={[]} />);
    expect(screen.getByText('资源目录正在初始化，请稍后重试。')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '更新目录' })));
    expect(service.bodies('POST', '/resources/refresh')).toEqual([{}]);
    expect(refresh).toHaveBeenCalledTimes(1);

    fakeService({ 'POST /resources/refresh': () => ({ status: 403, body: { error: '只有工作区创建者可以执行此操作' } }) });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '更新目录' })));
    expect(screen.getByRole('alert').textContent).toBe('只有工作区创建者可以执行此操作');
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});
