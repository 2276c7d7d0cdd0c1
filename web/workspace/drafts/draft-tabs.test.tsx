import { act, renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ClockContext } from '../../shell/clock';
import { manualClock } from '../../shell/test-support/manual-clock';
import { parseDraftStore } from './draft-load';
import { freshNewConversationDraft } from './draft-model';
import { changedDraftKeys, mergeChangedKeys } from './draft-tabs';
import { DRAFT_SAVE_COALESCE_MS, useDraftStore } from './use-draft-store';

const SCOPE = 'tarnwey:drafts:v1:local:u1';
const KEY_A = 'workflow:00000000-0000-4000-8000-00000000000a';
const KEY_B = 'workflow:00000000-0000-4000-8000-00000000000b';
const liveKeys = new Set([KEY_A, KEY_B]);

describe('merging the keys a tab changed', () => {
  const a = { ...freshNewConversationDraft(), text: 'a' };
  const b = { ...freshNewConversationDraft(), text: 'b' };
  const b2 = { ...b, text: 'b2' };

  it('lists changed, added and removed keys', () => {
    expect(changedDraftKeys({ x: a, y: b }, { x: a, y: b2, z: a }).sort()).toEqual(['y', 'z']);
    expect(changedDraftKeys({ x: a, y: b }, { x: a })).toEqual(['y']);
  });

  it("lays this tab's changes over the other copy, removals included, and keeps identity when nothing differs", () => {
    expect(mergeChangedKeys({ x: a, y: b }, { y: b2 }, new Set(['y']))).toEqual({ x: a, y: b2 });
    expect(mergeChangedKeys({ x: a, y: b }, { x: a }, new Set(['y']))).toEqual({ x: a });
    const own = { x: a, y: b };
    expect(mergeChangedKeys({ x: { ...a }, y: b }, own, new Set())).toBe(own);
  });
});

describe('two tabs of one user', () => {
  let mirrored: string[];
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    mirrored = [];
  });
  afterEach(() => vi.useRealTimers());

  // A tab is one draft store reading the same local storage; the service copy is its mirror.
  const openTab = (connected = true) =>
    renderHook(({ online }) =>
      useDraftStore({
        scopeKey: SCOPE,
        serviceCopy: mirrored.at(-1) ?? null,
        seed: { projectIDs: [] },
        liveKeys,
        connected: online,
        mirror: async (text) => void mirrored.push(text),
      }),
      { initialProps: { online: connected } },
    );
  const stored = () => parseDraftStore(localStorage.getItem(SCOPE));

  it('typing in A, then in B, then reloading A keeps both drafts', async () => {
    const tabA = openTab();
    const tabB = openTab();
    act(() => void tabA.result.current.editDraft(KEY_A, { text: 'typed in A' }));
    act(() => void tabB.result.current.editDraft(KEY_B, { text: 'typed in B' }));
    await act(() => vi.advanceTimersByTimeAsync(400));

    const reloadedA = openTab();
    expect(reloadedA.result.current.readDraft(KEY_A).text).toBe('typed in A');
    expect(reloadedA.result.current.readDraft(KEY_B).text).toBe('typed in B');
    expect(stored().drafts[KEY_A]?.text).toBe('typed in A');
  });

  it("adopts another tab's save for the keys it did not change", () => {
    const tabA = openTab();
    const tabB = openTab();
    act(() => void tabA.result.current.editDraft(KEY_A, { text: 'mine' }));
    act(() => void tabB.result.current.editDraft(KEY_B, { text: 'theirs' }));
    act(() => void vi.advanceTimersByTime(DRAFT_SAVE_COALESCE_MS));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: SCOPE, newValue: localStorage.getItem(SCOPE) }));
    });
    expect(tabA.result.current.readDraft(KEY_B).text).toBe('theirs');
    expect(tabA.result.current.readDraft(KEY_A).text).toBe('mine');
  });

  it('writes a burst of edits once, and at once when the page is hidden or the workspace ends', () => {
    const writes = vi.spyOn(Storage.prototype, 'setItem');
    try {
      const tab = openTab();
      writes.mockClear();
      act(() => {
        for (const text of ['w', 'wo', 'wor']) void tab.result.current.editDraft(KEY_A, { text });
      });
      expect(writes).not.toHaveBeenCalled();
      act(() => void vi.advanceTimersByTime(DRAFT_SAVE_COALESCE_MS));
      expect(writes).toHaveBeenCalledTimes(1);
      expect(stored().drafts[KEY_A]?.text).toBe('wor');

      act(() => void tab.result.current.editDraft(KEY_A, { text: 'word' }));
      act(() => void window.dispatchEvent(new Event('pagehide')));
      expect(stored().drafts[KEY_A]?.text).toBe('word');
      act(() => void tab.result.current.editDraft(KEY_A, { text: 'words' }));
      tab.unmount();
      expect(stored().drafts[KEY_A]?.text).toBe('words');
      expect(writes).toHaveBeenCalledTimes(3);
    } finally {
      writes.mockRestore();
    }
  });

  it('an idle tab whose connection comes back re-sends without a newer time', async () => {
    const active = openTab();
    const idle = openTab();
    act(() => void active.result.current.editDraft(KEY_A, { text: 'being typed' }));
    await act(() => vi.advanceTimersByTimeAsync(400));
    const before = stored().savedAt;
    idle.rerender({ online: false });
    idle.rerender({ online: true });
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(stored().savedAt).toBe(before);
    expect(stored().drafts[KEY_A]?.text).toBe('being typed');
  });
});

describe('the draft store on the page clock', () => {
  it('writes a burst when the clock reaches the coalescing time, stamped with the clock', () => {
    localStorage.clear();
    const clock = manualClock(1_800_000_000_000);
    const wrapper = ({ children }: { children: ReactNode }) => createElement(ClockContext.Provider, { value: clock }, children);
    const tab = renderHook(
      () => useDraftStore({ scopeKey: SCOPE, serviceCopy: null, seed: { projectIDs: [] }, liveKeys, connected: false, mirror: async () => undefined }),
      { wrapper },
    );
    act(() => void tab.result.current.editDraft(KEY_A, { text: 'on the clock' }));
    act(() => clock.advance(DRAFT_SAVE_COALESCE_MS - 1));
    expect(parseDraftStore(localStorage.getItem(SCOPE)).drafts[KEY_A]).toBeUndefined();
    act(() => clock.advance(1));
    const saved = parseDraftStore(localStorage.getItem(SCOPE));
    expect(saved.drafts[KEY_A]?.text).toBe('on the clock');
    expect(saved.savedAt).toBe(1_800_000_000_000 + DRAFT_SAVE_COALESCE_MS);
    tab.unmount();
  });
});
