import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import { Composer, type ComposerCompletion } from './Composer';
import { updateDraft } from '../drafts/draft-edits';
import { type WorkspaceMounts, WorkspaceMountsProvider } from '../mounts/mounts';
import { type ConversationDraft, freshNewConversationDraft } from '../drafts/draft-model';
import { completionCache } from '../mentions/completion-cache';
import { BUILTIN_TEXTS } from '../mentions/slash-commands';

const OTHER_DRAFT = 'keep this sentence intact please';

function Harness({ initial, completion, selected = true }: { initial: string; completion: ComposerCompletion; selected?: boolean }) {
  const [draft, setDraft] = useState<ConversationDraft>({ ...freshNewConversationDraft(), routing: { kind: 'local' }, text: initial });
  // Stands for a device card or the inspector routing the new conversation from outside the composer.
  const routeElsewhere = () => setDraft((current) => ({ ...current, routing: { kind: 'workflow', target: { mode: 'preferred', nodeID: 'P'.repeat(32) }, name: 'Peer' } }));
  // Another conversation's draft shown in the same composer, and a selection of a conversation.
  const showOtherDraft = () => setDraft((current) => ({ ...current, text: OTHER_DRAFT }));
  const [selection, setSelection] = useState(0);
  return (
    <>
    <button type="button" onClick={routeElsewhere}>route elsewhere</button>
    <button type="button" onClick={showOtherDraft}>show other draft</button>
    <button type="button" onClick={() => setSelection((count) => count + 1)}>select</button>
    <Composer
      draft={draft}
      selection={selection}
      subject={undefined}
      selected={selected}
      canWrite
      rejected={false}
      busy={false}
      stopControl={null}
      stopPhase={null}
      sendMode="enter"
      saveFailed={false}
      textareaRef={createRef<HTMLTextAreaElement>()}
      onEdit={(patch) => setDraft((current) => updateDraft(current, patch))}
      onSubmit={() => undefined}
      onStop={() => undefined}
      onRemoveReference={() => undefined}
      completion={completion}
    />
    </>
  );
}

function setup(initial = '') {
  const notices: string[] = [];
  const completion: ComposerCompletion = {
    scopeKey: 'menus-test',
    owner: false,
    peers: [],
    localNodeID: undefined,
    connected: true,
    project: null,
    workbenchAvailable: false,
    addReference: () => false,
    runSlashAction: vi.fn(),
    setNotice: (key, values) => void notices.push(t(key, values)),
  };
  render(<Harness initial={initial} completion={completion} />);
  const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
  const type = (text: string, cursor = text.length) => {
    fireEvent.change(box, { target: { value: text, selectionStart: cursor, selectionEnd: cursor } });
    box.setSelectionRange(cursor, cursor);
    fireEvent.select(box);
  };
  return { box, type, notices, completion };
}

describe('the slash menu in the composer', () => {
  beforeEach(() => {
    completionCache.setTemplates('menus-test', []);
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
      callback(0);
      return 0;
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('inserts "/review" and closes', () => {
    const { box, type } = setup();
    type('/re');
    const menu = screen.getByRole('dialog', { name: '快捷指令' });
    expect(menu.querySelectorAll('[role="option"]')[0]!.textContent).toContain('/review');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(box.value).toBe(BUILTIN_TEXTS.review);
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
  });

  it('stays closed after Escape until the text changes', () => {
    const { box, type } = setup();
    type('/d');
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
    fireEvent.select(box);
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
    type('/do');
    expect(screen.getByRole('dialog', { name: '快捷指令' })).toBeTruthy();
  });

  it('leaves an over-long draft unchanged and says why', async () => {
    const long = `${'x'.repeat(11_950)} /plan`;
    const { box, type, notices } = setup(long);
    type(long);
    fireEvent.keyDown(box, { key: 'Enter' });
    await waitFor(() => expect(notices).toHaveLength(1));
    expect(box.value).toBe(long);
    expect(notices[0]).toMatch(/超过 12000 字符限制；原草稿已保留/);
  });

  it('closes when a conversation is selected', () => {
    const { type } = setup();
    type('hello world /re');
    expect(screen.getByRole('dialog', { name: '快捷指令' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'select' }));
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
  });

  it('applies nothing when its token no longer stands in the draft', () => {
    const { box, type } = setup();
    type('hello world /re');
    fireEvent.click(screen.getByRole('button', { name: 'show other draft' }));
    fireEvent.click(within(screen.getByRole('dialog', { name: '快捷指令' })).getAllByRole('option')[0]!);
    expect(box.value).toBe(OTHER_DRAFT);
    expect(screen.queryByRole('dialog', { name: '快捷指令' })).toBeNull();
  });

  it('does not send with Enter while the menu is open', () => {
    const { box, type } = setup();
    type('/zzz');
    const form = box.form!;
    const submit = vi.fn((event: Event) => event.preventDefault());
    form.addEventListener('submit', submit);
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(submit).not.toHaveBeenCalled();
  });
});

describe('the device menu', () => {
  const peer = (letter: string, name: string, overrides: Partial<Node> = {}): Node => ({ id: letter.repeat(32), name, online: true, channelReady: true, trusted: true, ...overrides });
  const presences: { id: string; connected: boolean }[] = [];
  const mounts: WorkspaceMounts = {
    nodePresence: (node, _now, connected) => {
      presences.push({ id: node.id, connected });
      return node.name === 'Studio'
        ? { summary: '空闲 · 空闲槽 2', loadFresh: true, queueFresh: true, health: '' }
        : { summary: '离线 · 空闲槽 未知', loadFresh: false, queueFresh: false, health: '' };
    },
  };

  function open(connected: boolean) {
    presences.length = 0;
    const completion: ComposerCompletion = {
      scopeKey: 'devices-test', owner: true, peers: [peer('S', 'Studio', { lastUsedAt: '2025-02-01T00:00:00Z' }), peer('B', 'Basement', { online: false })],
      localNodeID: 'L'.repeat(32), connected, project: null, workbenchAvailable: false, addReference: () => false, runSlashAction: vi.fn(), setNotice: () => undefined,
    };
    render(
      <WorkspaceMountsProvider value={mounts}>
        <Harness initial="" completion={completion} selected={false} />
      </WorkspaceMountsProvider>,
    );
    const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: '@', selectionStart: 1, selectionEnd: 1 } });
    box.setSelectionRange(1, 1);
    fireEvent.select(box);
    return screen.getByRole('listbox', { name: '最近使用的 Node' });
  }

  it('names each device with its presence and warns where its reports are stale', () => {
    const list = open(true);
    const options = within(list).getAllByRole('option');
    expect(options.map((option) => option.getAttribute('aria-label'))).toEqual(['Studio，空闲 · 空闲槽 2', 'Basement，离线 · 空闲槽 未知']);
    expect(options[0]!.querySelector('.node-mention-freshness')).toBeNull();
    expect(options[1]!.querySelector('.node-mention-freshness')?.textContent).toBe('负载等待更新');
  });

  it('closes when the routing is set from outside the menu', () => {
    open(true);
    fireEvent.click(screen.getByRole('button', { name: 'route elsewhere' }));
    expect(screen.queryByRole('listbox', { name: '最近使用的 Node' })).toBeNull();
  });

  it('writes no device into a draft whose "@" token is gone', () => {
    const list = open(true);
    fireEvent.click(screen.getByRole('button', { name: 'show other draft' }));
    fireEvent.click(within(list).getAllByRole('option')[0]!);
    expect((screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement).value).toBe(OTHER_DRAFT);
  });

  it('judges presence by the live connection', () => {
    open(false);
    expect(presences.length).toBeGreaterThan(0);
    expect(presences.every((each) => !each.connected)).toBe(true);
  });
});
