import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { EngineStatus } from '../../../records/bootstrap';
import type { Node } from '../../../records/network';
import { WorkspaceMountsProvider } from '../../mounts/mounts';
import { BlankConversation, type BlankConversationProps } from '../BlankConversation';
import { shortDirectoryPath } from './blank-rules';
import { onboardingState } from './onboarding';

const node = (id: string, overrides: Partial<Node> = {}): Node => ({ id, name: id, online: true, channelReady: true, trusted: true, ...overrides });
const local = node('local-node', { name: 'Studio', local: true });
const peers = Array.from({ length: 8 }, (_, index) => node(`peer-${index + 1}`));
const engine = (models: number, ready = true, error: string | null = null): EngineStatus => ({
  ready,
  error,
  version: '1',
  models: Array.from({ length: models }, (_, index) => ({ id: `p/m${index}`, name: `M${index}` })),
});

function props(overrides: Partial<BlankConversationProps> = {}): BlankConversationProps {
  return {
    owner: true,
    connected: true,
    disabled: false,
    local,
    peers,
    projects: [{ id: 'p1', name: 'alpha', directory: 'C:\\work\\clients\\alpha\\' }],
    projectID: 'p1',
    engine: engine(2),
    modelName: 'M0',
    targetNodeID: null,
    targetMode: 'preferred',
    onboardingDismissed: false,
    onDismissOnboarding: vi.fn(),
    onOpenConnections: vi.fn(),
    onSelectProject: vi.fn(),
    onAddFolder: vi.fn(),
    onChooseStarter: vi.fn(),
    onRouteNode: vi.fn(),
    onManageDevices: vi.fn(),
    ...overrides,
  };
}

const strip = () => within(screen.getByRole('group', { name: '选择执行 Node' }));
const card = (name: string) => strip().getByRole('button', { name: new RegExp(`^${name}`) });
const files = { dataTransfer: { types: ['Files'], files: [] } };

describe('shortDirectoryPath', () => {
  it.each([
    ['C:\\a\\b\\c\\d\\', '…/c/d'],
    ['C:\\', 'C:'],
    ['/home/mei/alpha', '…/mei/alpha'],
    ['D:\\work', 'D:\\work'],
    ['/srv/x//', '/srv/x'],
    ['c:/p\\x/y', '…/x/y'],
  ])('%j is shown as %j', (path, shown) => {
    expect(shortDirectoryPath(path)).toBe(shown);
  });
});

describe('onboardingState', () => {
  it.each([
    ['no model', { engine: engine(0), projectCount: 1 }, { visible: true, activeStep: 1, completedSteps: 1 }],
    ['a model without a project', { engine: engine(1), projectCount: 0 }, { visible: true, activeStep: 2, completedSteps: 1 }],
    ['neither', { engine: engine(0, false), projectCount: 0 }, { visible: true, activeStep: 1, completedSteps: 0, engineReady: false }],
    ['both', { engine: engine(1), projectCount: 2 }, { visible: false, activeStep: null, completedSteps: 2 }],
    ['a dismissal', { engine: engine(0), projectCount: 0, dismissed: true }, { visible: false, activeStep: 1 }],
    ['a member', { engine: engine(0), projectCount: 0, owner: false }, { visible: false }],
  ])('with %s', (_, input, expected) => {
    expect(onboardingState({ owner: true, dismissed: false, ...input })).toMatchObject(expected);
  });
});

describe('BlankConversation', () => {
  it('shows only the waiting state while the new conversation is awaited', () => {
    render(<BlankConversation awaitingCreatedConversation {...props()} />);
    expect(screen.getByRole('heading', { name: '会话已保存' })).toBeTruthy();
    expect(screen.queryByRole('group', { name: '选择执行 Node' })).toBeNull();
  });

  it('shows this device and five peers of eight, with the automatic card first for the owner', () => {
    render(<BlankConversation awaitingCreatedConversation={false} {...props()} />);
    const names = strip()
      .getAllByRole('button')
      .map((button) => button.querySelector('strong')!.textContent);
    expect(names).toEqual(['自动调度', 'Studio', 'peer-1', 'peer-2', 'peer-3', 'peer-4', 'peer-5']);
    expect(card('自动调度').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('拖入文件可直派设备')).toBeTruthy();
    // This device and eight ready peers.
    expect(screen.getAllByText('9 台在线').length).toBeGreaterThan(0);
  });

  it('gives a member no automatic card, no drop hint, no device management and disabled cards', () => {
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ owner: false })} />);
    expect(strip().queryByText('自动调度')).toBeNull();
    expect(screen.queryByText('拖入文件可直派设备')).toBeNull();
    expect(screen.queryByRole('button', { name: '管理设备' })).toBeNull();
    expect(strip().getAllByRole('button').every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.queryByRole('button', { name: '添加文件夹…' })).toBeNull();
  });

  it.each([
    ['this device', 'Studio', local, 'locked'],
    ['a peer', 'peer-2', peers[1], 'preferred'],
  ])('routes files dropped on %s', (_, name, device, mode) => {
    const onRouteNode = vi.fn();
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ onRouteNode })} />);
    fireEvent.dragOver(card(name), files);
    expect(card(name).classList.contains('is-drop-target')).toBe(true);
    fireEvent.drop(card(name), files);
    expect(onRouteNode).toHaveBeenCalledWith(device, mode);
    expect(card(name).classList.contains('is-drop-target')).toBe(false);
  });

  describe('files from a file manager, which reach the page only through a file input over the cards', () => {
    const addresses = { dataTransfer: { types: ['text/uri-list', 'text/html'] } };
    // The composer's catcher lies over the conversation: the card is what lies beneath it.
    function catcherOver(name: string) {
      const catcher = document.body.appendChild(Object.assign(document.createElement('input'), { type: 'file' }));
      Object.defineProperty(document, 'elementsFromPoint', { configurable: true, value: () => [catcher, card(name)] });
      return catcher;
    }
    afterEach(() => {
      Reflect.deleteProperty(document, 'elementsFromPoint');
      document.querySelectorAll('body > input').forEach((input) => input.remove());
    });

    it.each([
      ['this device', 'Studio', local, 'locked'],
      ['a peer', 'peer-2', peers[1], 'preferred'],
    ])('routes such a drop on %s', (_, name, device, mode) => {
      const onRouteNode = vi.fn();
      render(<BlankConversation awaitingCreatedConversation={false} {...props({ onRouteNode })} />);
      const catcher = catcherOver(name);
      fireEvent.dragOver(catcher, addresses);
      expect(card(name).classList.contains('is-drop-target')).toBe(true);
      fireEvent.drop(catcher, addresses);
      expect(onRouteNode).toHaveBeenCalledWith(device, mode);
      expect(card(name).classList.contains('is-drop-target')).toBe(false);
    });

    it.each([
      ['a drag begun inside the page', { inPage: true, onCatcher: true, link: false }],
      ['a drop the catcher did not take', { inPage: false, onCatcher: false, link: false }],
      ['a link from a browser', { inPage: false, onCatcher: true, link: true }],
    ])('routes nowhere for %s', (_, { inPage, onCatcher, link }) => {
      const onRouteNode = vi.fn();
      render(<BlankConversation awaitingCreatedConversation={false} {...props({ onRouteNode })} />);
      const catcher = catcherOver('peer-2');
      const target = onCatcher ? catcher : card('peer-2');
      const dragged = { dataTransfer: { types: link ? [...addresses.dataTransfer.types, 'text/plain'] : addresses.dataTransfer.types } };
      if (inPage) fireEvent.dragStart(document.body);
      fireEvent.dragOver(target, dragged);
      fireEvent.drop(target, dragged);
      expect(onRouteNode).not.toHaveBeenCalled();
    });
  });

  it('marks one drop target at a time, ignores drags without files and clears the mark on leaving', () => {
    const onRouteNode = vi.fn();
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ onRouteNode })} />);
    fireEvent.dragOver(card('peer-1'), { dataTransfer: { types: ['text/plain'] } });
    expect(card('peer-1').classList.contains('is-drop-target')).toBe(false);
    fireEvent.dragEnter(card('peer-1'), files);
    fireEvent.dragEnter(card('peer-2'), files);
    expect(strip().getAllByRole('button').filter((button) => button.classList.contains('is-drop-target'))).toEqual([card('peer-2')]);
    fireEvent.dragLeave(card('peer-2'), { ...files, relatedTarget: document.body });
    expect(card('peer-2').classList.contains('is-drop-target')).toBe(false);
    fireEvent.drop(card('peer-3'), { dataTransfer: { types: ['text/plain'] } });
    expect(onRouteNode).not.toHaveBeenCalled();
  });

  it('hands a clicked device over alone, and the automatic card as (null, null)', () => {
    const onRouteNode = vi.fn();
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ onRouteNode, targetNodeID: 'peer-1' })} />);
    fireEvent.click(card('peer-1'));
    fireEvent.click(card('自动调度'));
    expect(onRouteNode.mock.calls).toEqual([[peers[0]], [null, null]]);
  });

  it.each([
    ['preferred', '首选'],
    ['locked', '锁定'],
  ] as const)('badges the %s target and keeps "本机" on this device', (targetMode, badge) => {
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ targetNodeID: 'peer-3', targetMode })} />);
    expect(card('peer-3').querySelector('.mission-node-badge')!.textContent).toBe(badge);
    expect(card('peer-3').classList.contains('is-locked')).toBe(targetMode === 'locked');
    expect(card('Studio').querySelector('.mission-node-badge')!.textContent).toBe('本机');
    expect(card('自动调度').getAttribute('aria-pressed')).toBe('false');
  });

  it('reads the device load from the network slot and shows an offline peer dimmed but choosable', () => {
    const nodeLoad = vi.fn((device: Node) =>
      device.id === 'peer-1' ? { cpu: 42.6, label: '空闲' } : { cpu: null, label: device.channelReady ? '执行中 2' : '正在连接' },
    );
    const offline = node('peer-off', { online: false });
    render(
      <WorkspaceMountsProvider value={{ nodeLoad }}>
        <BlankConversation awaitingCreatedConversation={false} {...props({ local: { ...local, channelReady: false }, peers: [peers[0]!, offline] })} />
      </WorkspaceMountsProvider>,
    );
    expect(card('peer-1').querySelector('small')!.textContent).toBe('CPU 43% · 空闲');
    expect(card('Studio').querySelector('small')!.textContent).toBe('执行中 2');
    expect(card('Studio').title).toBe('Studio · 执行中 2\n点击切换执行目标，或将文件直接拖到设备卡片上');
    const dimmed = card('peer-off');
    expect(dimmed.querySelector('small')!.textContent).toBe('离线');
    expect(dimmed.classList.contains('is-offline')).toBe(true);
    expect((dimmed as HTMLButtonElement).disabled).toBe(false);
    expect(nodeLoad).not.toHaveBeenCalledWith(offline, expect.anything(), expect.anything());
  });

  it('makes step 2 current for a model without a project, and its button adds a folder', () => {
    const onAddFolder = vi.fn();
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ projects: [], engine: engine(3), onAddFolder })} />);
    const quickStart = within(screen.getByRole('region', { name: '快速开始' }));
    expect(quickStart.getByText('已完成 1 / 2')).toBeTruthy();
    expect(quickStart.getByText('已就绪 · 3 个可用模型')).toBeTruthy();
    const current = quickStart.getAllByRole('listitem').find((step) => step.getAttribute('aria-current') === 'step')!;
    expect(within(current).getByText('选择首个工作文件夹')).toBeTruthy();
    fireEvent.click(within(current).getByRole('button', { name: '选择文件夹' }));
    expect(onAddFolder).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: '添加第一个工作文件夹' })).toBeTruthy();
  });

  it.each([
    ['starting', engine(0, false), '本地引擎启动中，保存连接不会自动发起请求'],
    ['failed', engine(0, false, 'down'), '保存模型服务地址或账号，不会自动触发连通测试'],
  ])('explains step 1 while the engine is %s', (_, status, text) => {
    render(<BlankConversation awaitingCreatedConversation={false} {...props({ engine: status })} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows the chosen folder as current only while the work stays on this device', () => {
    const { rerender } = render(<BlankConversation awaitingCreatedConversation={false} {...props({ targetNodeID: 'local-node', targetMode: 'locked' })} />);
    const folder = () => screen.getByRole('button', { name: /^alpha/ });
    expect(folder().getAttribute('aria-pressed')).toBe('true');
    expect(folder().textContent).toContain('…/clients/alpha');
    rerender(<BlankConversation awaitingCreatedConversation={false} {...props({ targetNodeID: 'peer-1' })} />);
    expect(folder().getAttribute('aria-pressed')).toBe('false');
  });
});
