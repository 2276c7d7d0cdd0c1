import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { parseDraftStore } from './draft-load';
import { defaultDraftSettings, freshNewConversationDraft } from './draft-model';
import { createDraftPersistence, nextSavedAt, serializeDraftStore } from './draft-save';

describe('serialising the store', () => {
  it('leaves out attachments being removed, reduces files and reads back the same', () => {
    const draft = {
      ...freshNewConversationDraft(),
      text: 'hi',
      files: [
        { id: 'a', file: new File(['x'], 'a.txt', { type: 'text/plain' }), state: 'uploading' },
        { id: 'b', file: { name: 'b.txt', size: 1, type: '' }, state: 'complete', removing: true },
      ],
    };
    const text = serializeDraftStore({ new: draft }, defaultDraftSettings(), 42);
    const stored = JSON.parse(text);
    expect(Object.keys(stored)).toEqual(['version', 'drafts', 'savedAt', 'settings']);
    expect(stored.drafts.new.files).toEqual([{ id: 'a', file: { name: 'a.txt', size: 1, type: 'text/plain' }, state: 'uploading' }]);
    const back = parseDraftStore(text);
    expect(back.savedAt).toBe(42);
    expect(back.drafts.new?.text).toBe('hi');
  });

  it('the save clock strictly increases', () => {
    expect(nextSavedAt(100, 50)).toBe(101);
    expect(nextSavedAt(100, 500)).toBe(500);
  });
});

describe('draft persistence', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp(mirror: (text: string) => Promise<unknown>) {
    const storage = new Map<string, string>();
    const results: boolean[] = [];
    const keepAlive = vi.fn();
    const events = new EventTarget();
    const persistence = createDraftPersistence({
      scopeKey: 'scope',
      storage: { setItem: (key, value) => void storage.set(key, value) },
      mirror,
      keepAlive,
      onMirrorResult: (failed) => results.push(failed),
      events: events as unknown as Window,
    });
    return { storage, results, keepAlive, events, persistence };
  }

  it('writes local storage at once and mirrors only the newest text 350 ms later', async () => {
    const mirror = vi.fn(() => Promise.resolve({}));
    const { storage, persistence } = setUp(mirror);
    persistence.save('one');
    expect(storage.get('scope')).toBe('one');
    await vi.advanceTimersByTimeAsync(200);
    persistence.save('two');
    await vi.advanceTimersByTimeAsync(349);
    expect(mirror).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(mirror.mock.calls).toEqual([['two']]);
  });

  it('reports a failed mirror and clears it with the next success, also on "online"', async () => {
    const mirror = vi.fn().mockRejectedValueOnce(new Error('down')).mockResolvedValue({});
    const { results, events, persistence } = setUp(mirror);
    persistence.save('text');
    await vi.advanceTimersByTimeAsync(350);
    expect(results).toEqual([true]);
    events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(mirror).toHaveBeenLastCalledWith('text');
    expect(results).toEqual([true, false]);
  });

  it('sends the newest text with keep-alive on page hide, and nothing after dispose', async () => {
    const { keepAlive, events, persistence } = setUp(() => Promise.resolve({}));
    events.dispatchEvent(new Event('pagehide'));
    expect(keepAlive).not.toHaveBeenCalled();
    persistence.save('latest');
    events.dispatchEvent(new Event('pagehide'));
    expect(keepAlive).toHaveBeenCalledWith('latest');
    persistence.dispose();
    events.dispatchEvent(new Event('pagehide'));
    expect(keepAlive).toHaveBeenCalledTimes(1);
  });

  it('keeps working when storage throws', async () => {
    const mirror = vi.fn(() => Promise.resolve({}));
    const persistence = createDraftPersistence({
      scopeKey: 's',
      storage: { setItem: () => { throw new Error('quota'); } },
      mirror,
      onMirrorResult: () => undefined,
    });
    persistence.save('kept');
    await vi.advanceTimersByTimeAsync(350);
    expect(mirror).toHaveBeenCalledWith('kept');
  });
});
