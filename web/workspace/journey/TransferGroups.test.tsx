import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { localNode, nodeID } from '../records/test-support/records';
import { groupTransfers, type FileTransfer } from './transfers';
import { TransferGroupCard } from './TransferGroups';

const peer = nodeID('P');

function transfers(states: string[], direction: FileTransfer['direction']): FileTransfer[] {
  return states.map((state, n) => ({
    key: `k${n}`, route: { scope: 'local', taskID: 't1' }, fileID: `f${n}`, name: `file-${n}.txt`, total: 12, bytes: state === 'complete' ? 12 : 6,
    fresh: true, peerNodeID: peer, direction, state,
  }));
}

function card(states: string[], direction: FileTransfer['direction'] = 'send') {
  const files = transfers(states, direction);
  const [group] = groupTransfers(files, localNode, { fresh: true, historical: false });
  return <TransferGroupCard group={group!} files={files} nodeName={() => 'Peer'} />;
}

const opened = (container: HTMLElement) => container.querySelector('.transfer-group')?.getAttribute('data-open');

describe('transfer group cards', () => {
  it('start open with one file and closed with three healthy ones, which open when a file fails', () => {
    expect(opened(render(card(['sending'])).container)).toBe('true');
    const three = render(card(['sending', 'sending', 'waiting']));
    expect(opened(three.container)).toBe('false');
    three.rerender(card(['sending', 'failed', 'waiting']));
    expect(opened(three.container)).toBe('true');
    expect([...three.container.querySelectorAll('.activity-file')].map((row) => row.getAttribute('data-state'))).toEqual(['sending', 'failed', 'waiting']);
  });

  it('keeps the user closing a card that needs attention', () => {
    const view = render(card(['failed']));
    fireEvent.click(view.container.querySelector('.transfer-group-summary')!);
    view.rerender(card(['failed']));
    expect(opened(view.container)).toBe('false');
    expect(view.container.textContent).toContain('向 Peer 发送 · 1 个文件');
  });

  it.each([
    ['sending', 'send', '向 Peer 发送 · 1 个文件', '发送中'],
    ['sent', 'send', '向 Peer 发送 · 1 个文件', '已完成'],
    ['receiving', 'receive', '从 Peer 接收 · 1 个文件', '接收中'],
    ['received', 'receive', '从 Peer 接收 · 1 个文件', '已完成'],
  ] as const)('says where the files go or come from when %s', (_name, direction, title, state) => {
    const { container } = render(card([state === '已完成' ? 'complete' : direction === 'send' ? 'sending' : 'receiving'], direction));
    expect(container.querySelector('.transfer-group-title')?.textContent).toBe(title);
    expect(container.querySelector('.transfer-group-state')?.textContent).toBe(state);
  });
});
