import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import type { Node } from '../records/network';
import { workspaceBootstrap } from './records/test-support/test-fixtures';
import { WorkspaceMountsProvider } from './mounts/mounts';
import { Workspace } from './Workspace';
import { onboardingScopeKey } from './operations/workspace-scope';

const local: Node = { id: 'LocalNode0000000000000000000000A', name: 'Studio', local: true, online: true, channelReady: true, trusted: true };
const peer: Node = { id: 'PeerNode00000000000000000000000B', name: 'Build', online: true, channelReady: true, trusted: true };

function data(owner = true): Bootstrap {
  const base = workspaceBootstrap(owner, [], [peer]);
  return { ...base, network: { ...base.network, local } };
}

const strip = () => within(screen.getByRole('group', { name: '选择执行 Node' }));
const card = (name: string) => strip().getByRole('button', { name: new RegExp(`^${name}`) });
const badge = (name: string) => card(name).querySelector('.mission-node-badge')?.textContent ?? null;
const composer = () => screen.getByRole<HTMLTextAreaElement>('textbox', { name: '会话消息' });

describe('the start page in the workspace', () => {
  let requests: { method: string; path: string; body: unknown }[];
  let onboardingAnswer: unknown;

  beforeEach(() => {
    requests = [];
    onboardingAnswer = { dismissed: false };
    localStorage.clear();
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      const path = String(url).replace(/^\/api/, '');
      requests.push({ method: init?.method ?? 'GET', path, body: init?.body ? JSON.parse(String(init.body)) : undefined });
      const reply = path === '/model-settings/onboarding' && init?.method !== 'POST' ? onboardingAnswer : path === '/node-queue' ? { version: 1, entries: [] } : {};
      return new Response(JSON.stringify(reply), { status: 200 });
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('steps a peer from preferred to locked to cleared, and locks this device at once', () => {
    render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    const seen: (string | null)[] = [];
    for (let click = 0; click < 3; click += 1) {
      fireEvent.click(card('Build'));
      seen.push(badge('Build'));
    }
    expect(seen).toEqual(['首选', '锁定', null]);
    expect(card('自动调度').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(card('Studio'));
    expect(badge('Studio')).toBe('锁定');
    fireEvent.click(card('Studio'));
    expect(badge('Studio')).toBe('本机');
  });

  it('rewrites the mention of the old target when the target changes', () => {
    render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.click(card('Build'));
    fireEvent.change(composer(), { target: { value: 'ask @Build about it' } });
    fireEvent.click(card('Build'));
    expect(composer().value).toBe('ask @@Build about it');
    fireEvent.click(card('Studio'));
    expect(composer().value).toBe('ask @@Studio about it');
    fireEvent.click(card('自动调度'));
    expect(composer().value).toBe('ask  about it');
  });

  it('puts a starter into the composer', () => {
    render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    fireEvent.change(composer(), { target: { value: 'First line' } });
    fireEvent.click(screen.getByRole('button', { name: /^整理一份文档/ }));
    expect(composer().value).toMatch(/^First line\n+请根据我提供的材料整理一份简洁清楚的文档/);
  });

  it('remembers a dismissal of the quick start on this device and with the service', async () => {
    const { unmount } = render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    await act(async () => undefined);
    expect(requests.filter((request) => request.path === '/model-settings/onboarding')).toEqual([
      { method: 'GET', path: '/model-settings/onboarding', body: undefined },
    ]);
    fireEvent.click(within(screen.getByRole('region', { name: '快速开始' })).getByRole('button', { name: '稍后配置' }));
    expect(screen.queryByRole('region', { name: '快速开始' })).toBeNull();
    expect(localStorage.getItem(onboardingScopeKey('u1', local.id))).toBe('1');
    expect(requests.at(-1)).toEqual({ method: 'POST', path: '/model-settings/onboarding', body: {} });
    unmount();
    requests = [];
    render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    await act(async () => undefined);
    expect(screen.queryByRole('region', { name: '快速开始' })).toBeNull();
    expect(requests.some((request) => request.path === '/model-settings/onboarding')).toBe(false);
  });

  it('hides the quick start when the service says it was dismissed elsewhere', async () => {
    onboardingAnswer = { dismissed: true };
    render(<Workspace data={data()} refresh={async () => undefined} connected connectionError="" />);
    expect(screen.getByRole('region', { name: '快速开始' })).toBeTruthy();
    await act(async () => undefined);
    expect(screen.queryByRole('region', { name: '快速开始' })).toBeNull();
    expect(localStorage.getItem(onboardingScopeKey('u1', local.id))).toBe('1');
  });

  it('opens the model connections in their onboarding variant from step 1', () => {
    const ModelConnectionsDialog = ({ onboarding }: { onboarding?: boolean }) => <div role="dialog" aria-label={onboarding ? 'onboarding' : 'manage'} />;
    // Step 1 asks for a connection while the engine lists no models.
    const base = data();
    render(
      <WorkspaceMountsProvider value={{ ModelConnectionsDialog }}>
        <Workspace data={{ ...base, engine: { ...base.engine, models: [] } }} refresh={async () => undefined} connected connectionError="" />
      </WorkspaceMountsProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: '连接模型' }));
    expect(screen.getByRole('dialog', { name: 'onboarding' })).toBeTruthy();
  });
});
