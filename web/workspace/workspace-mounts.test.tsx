import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ComponentType, ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import type { Node } from '../records/network';
import { type WorkspaceMounts, WorkspaceMountsProvider } from './mounts/mounts';
import { workspaceBootstrap } from './records/test-support/test-fixtures';
import { Workspace } from './Workspace';

const PEER: Node = { id: 'PeerNode00000000000000000000000B', name: 'Studio', remark: 'old', online: true, channelReady: true, trusted: true };

/** Stub pages that show their slot name and keep the props they last received. */
function stubMounts() {
  const received: Record<string, Record<string, unknown>> = {};
  const stub = (name: string): ComponentType<never> =>
    function Stub(props: Record<string, unknown>) {
      received[name] = props;
      return (
        <div data-testid={name}>
          {props.topSlot as ReactNode}
          {props.bottomSlot as ReactNode}
        </div>
      );
    };
  const names = [
    'ProjectChangesDialog',
    'ProjectFilesBrowser',
    'NodeAvatar',
    'NodeActivityPanel',
    'DevicesPage',
    'ConnectionDiagnosticsPage',
    'ExecutionPolicySettings',
    'ConcurrencySettings',
    'ResourceDirectoryList',
    'NodeProfileDialog',
    'NodeRemarkDialog',
    'ModelSettingsPage',
    'ModelConnectionsDialog',
    'KnowledgeLibrary',
    'KnowledgeCaptureDialog',
    'AttentionPage',
  ];
  const mounts = Object.fromEntries(names.map((name) => [name, stub(name)])) as unknown as WorkspaceMounts;
  return { received, mounts: { ...mounts, useAttention: () => ({ snapshot: { items: [{ key: 'a' }, { key: 'b' }] } }) } as WorkspaceMounts };
}

function renderWorkspace(data: Bootstrap, mounts: WorkspaceMounts, options: { connectionError?: string } = {}) {
  const refresh = vi.fn(async () => undefined);
  render(
    <WorkspaceMountsProvider value={mounts}>
      <Workspace data={data} refresh={refresh} connected connectionError={options.connectionError ?? ''} />
    </WorkspaceMountsProvider>,
  );
  return refresh;
}

const nav = () => screen.getByRole('navigation', { name: '设备设置分类' });
const openSettings = () => {
  // The rail's own panel stands in the devices subsystem's place here, so settings open through
  // the diagnostics entry of its "更多" menu.
  fireEvent.click(screen.getByRole('button', { name: '更多' }));
  fireEvent.click(screen.getByRole('menuitem', { name: '连接诊断' }));
};

describe('the workspace draws the subsystem slots', () => {
  let posts: { path: string; body: unknown }[];
  beforeEach(() => {
    posts = [];
    localStorage.clear();
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      if (init?.method === 'POST') posts.push({ path, body: JSON.parse(String(init.body)) });
      const reply = path === '/node-queue' ? { version: 1, entries: [] } : {};
      return new Response(JSON.stringify(reply), { status: 200 });
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('passes each settings page the props of its slot', async () => {
    const { received, mounts } = stubMounts();
    const data = workspaceBootstrap(true, [], [PEER]);
    data.engine.models = [{ id: 'p/m', name: 'M · P' }];
    renderWorkspace(data, mounts);
    // The activity rail is the devices subsystem's panel with the workspace's two slots.
    expect(received.NodeActivityPanel).toMatchObject({ layout: 'rail', owner: true, view: 'chat', attentionItems: [{ key: 'a' }, { key: 'b' }] });
    const panel = received.NodeActivityPanel as { topSlot: unknown; bottomSlot: unknown; openDevices: () => void };
    expect(panel.topSlot).toBeTruthy();
    expect(panel.bottomSlot).toBeTruthy();
    act(() => panel.openDevices());

    expect(screen.getByTestId('ModelSettingsPage')).toBeTruthy();
    expect(received.ModelSettingsPage).toMatchObject({ owner: true, engineReady: true });
    const entries = within(nav()).getAllByRole('button').map((button) => button.textContent?.trim());
    expect(entries).toEqual(['返回会话', '模型1', '执行与文件夹', '设备连接1', '连接诊断', '待办中心2', '技能与记忆', '回收站', '模型连接', '键盘与输入', '界面语言', '关于 Tarnwey']);

    fireEvent.click(within(nav()).getByRole('button', { name: /执行与文件夹/ }));
    expect(received.ExecutionPolicySettings).toMatchObject({ policy: data.executionPolicy, actions: { busy: false } });
    expect(received.ConcurrencySettings).toMatchObject({ policy: data.executionPolicy });
    expect(received.ResourceDirectoryList).toMatchObject({ nodes: [], projects: [] });

    fireEvent.click(within(nav()).getByRole('button', { name: /设备连接/ }));
    expect(received.DevicesPage).toMatchObject({ owner: true, busy: false });
    const devices = received.DevicesPage as { onEditNodeRemark: (id: string) => void; onEditConcurrency: () => void };
    act(() => devices.onEditNodeRemark(PEER.id));
    expect(received.NodeRemarkDialog).toMatchObject({ node: PEER, busy: false, failureMessage: '' });
    await act(async () => {
      await (received.NodeRemarkDialog as { save: (remark: string) => Promise<boolean> }).save('Desk');
    });
    expect(posts).toContainEqual({ path: `/network/nodes/${PEER.id}/remark`, body: { remark: 'Desk' } });
    expect(screen.queryByTestId('NodeRemarkDialog')).toBeNull();
    act(() => devices.onEditConcurrency());
    expect(screen.getByRole('dialog', { name: '并发设置' })).toBeTruthy();
  });

  it('draws the attention page, the diagnostics page and the knowledge library', () => {
    const { received, mounts } = stubMounts();
    renderWorkspace(workspaceBootstrap(true), mounts);
    const panel = received.NodeActivityPanel as { openAttention: () => void; openKnowledge: () => void };
    act(() => panel.openAttention());
    expect(received.AttentionPage).toMatchObject({ controller: { snapshot: { items: [{ key: 'a' }, { key: 'b' }] } } });
    fireEvent.click(within(nav()).getByRole('button', { name: '连接诊断' }));
    expect(received.ConnectionDiagnosticsPage).toMatchObject({ initialNodeID: 'local', connected: true });
    act(() => panel.openKnowledge());
    expect(received.KnowledgeLibrary).toEqual({ projects: [] });
  });

  it('shows a non-owner neither the owner entries nor the owner pages', () => {
    const { mounts } = stubMounts();
    renderWorkspace(workspaceBootstrap(false), mounts);
    fireEvent.click(screen.getByRole('button', { name: '更多' }));
    const menu = screen.getByRole('menu', { name: '更多' });
    expect(within(menu).queryByRole('menuitem', { name: '回收站' })).toBeNull();
    fireEvent.click(within(menu).getByRole('menuitem', { name: '连接诊断' }));
    for (const name of ['回收站', '技能与记忆', '执行与文件夹', '模型连接']) {
      expect(within(nav()).queryByRole('button', { name: new RegExp(name) })).toBeNull();
    }
  });

  it('without subsystem pages, views show only their title and missing dialogs have no entry', () => {
    renderWorkspace(workspaceBootstrap(true), {});
    openSettings();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('连接诊断');
    expect(within(nav()).queryByRole('button', { name: '模型连接' })).toBeNull();
    fireEvent.click(within(nav()).getByRole('button', { name: '界面语言' }));
    expect(within(screen.getByRole('dialog', { name: '界面语言' })).getByRole('combobox')).toBeTruthy();
  });

  it('a load error alone offers "重试" and no close button', () => {
    const refresh = renderWorkspace(workspaceBootstrap(true), {}, { connectionError: '会话列表加载失败' });
    const alert = screen.getByRole('alert');
    expect(within(alert).queryByRole('button', { name: '关闭错误' })).toBeNull();
    fireEvent.click(within(alert).getByRole('button', { name: '重试' }));
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});
