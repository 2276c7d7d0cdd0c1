// The drafts of one workspace (one user on one node): loaded once, kept in a synchronous mirror
// that the composer subscribes to (a keystroke re-renders the composer, not the workspace), saved
// after every burst of changes and pruned with the conversation list. Another tab's saves arrive
// through the "storage" event and are adopted for the keys this tab did not change.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';

import { apiRequest } from '../../shell/api';
import { type ComposerChoices, chooseDraftStore, parseDraftStore, seedComposerChoices } from './draft-load';
import { type DraftPatch, type FreshDraftKind, overLongEdit, pruneDrafts, resetDraftAfterSend, updateDraft } from './draft-edits';
import { type AttachmentEntry, type ConversationDraft, NEW_DRAFT_KEY, freshNewConversationDraft } from './draft-model';
import { type DraftPersistence, createDraftPersistence, nextSavedAt, readStoredDrafts, serializeDraftStore } from './draft-save';
import { type Drafts, changedDraftKeys, mergeChangedKeys } from './draft-tabs';
import { useClock } from '../../shell/clock';

export interface DraftStoreInput {
  scopeKey: string;
  serviceCopy: unknown;
  seed: { policyProjectID?: string | null; projectIDs: readonly string[]; defaultModel?: string | null };
  liveKeys: ReadonlySet<string>;
  connected: boolean;
  /** Where the store is kept in this browser; the window's local storage unless given. */
  storage?: Storage | null;
  /** Sends the store to the service's mirror; POST "/ui/drafts" unless given. */
  mirror?: (text: string) => Promise<unknown>;
}

/** An edit refused because its text would pass the stored limit. */
export interface RefusedEdit {
  length: number;
  limit: number;
}

function safeLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const mirrorToService = (text: string) => apiRequest('/ui/drafts', { value: text });

/** How long the changes of one burst wait to be written together to local storage. */
export const DRAFT_SAVE_COALESCE_MS = 150;

export function useDraftStore({ scopeKey, serviceCopy, seed, liveKeys, connected, storage: givenStorage, mirror: givenMirror }: DraftStoreInput) {
  const clock = useClock();
  const [storage] = useState(() => (givenStorage === undefined ? safeLocalStorage() : givenStorage));
  const [initial] = useState(() => {
    const localText = readStoredDrafts(storage, scopeKey);
    const store = chooseDraftStore(localText, typeof serviceCopy === 'string' ? serviceCopy : null);
    // When the service's copy is newer than this browser's, the stored copy is stale for every
    // key, so the first save writes them all.
    const staleLocally = store.savedAt > parseDraftStore(localText).savedAt;
    return { store, choices: seedComposerChoices(store.settings, seed), staleLocally };
  });
  const [choices, updateChoicesState] = useState<ComposerChoices>(initial.choices);
  // A change of the settings alone (the send mode) is saved like a changed draft.
  const settingsChanged = useRef(false);
  const [saveFailed, setSaveFailed] = useState(false);
  const mirror = useRef<Drafts>(initial.store.drafts);
  const listeners = useRef(new Set<() => void>());
  const savedAt = useRef(initial.store.savedAt);
  // The keys this tab changed since it last read the stored copy.
  const changed = useRef(new Set<string>(initial.staleLocally ? Object.keys(initial.store.drafts) : []));
  const [fallback] = useState(freshNewConversationDraft);
  // Created in an effect (StrictMode mounts, cleans up and mounts again; a saver made during render
  // would stay disposed), and read through a ref by the callbacks.
  const persistence = useRef<DraftPersistence | null>(null);
  const mirrorTo = useRef(givenMirror ?? mirrorToService);

  const adopt = useCallback((value: Drafts) => {
    if (value === mirror.current) return;
    mirror.current = value;
    for (const listener of listeners.current) listener();
  }, []);
  const subscribe = useCallback((listener: () => void) => {
    listeners.current.add(listener);
    return () => void listeners.current.delete(listener);
  }, []);

  // The text this tab last wrote: while the stored copy still equals it, no other tab has saved
  // since, and a save needs no parse of it (typing stays cheap with many drafts).
  const lastWritten = useRef<string | null>(null);
  const save = useCallback(() => {
    if (changed.current.size === 0 && !settingsChanged.current) return;
    settingsChanged.current = false;
    const storedText = readStoredDrafts(storage, scopeKey);
    const stored = storedText && storedText !== lastWritten.current ? parseDraftStore(storedText) : null;
    const merged = stored ? mergeChangedKeys(stored.drafts, mirror.current, changed.current) : mirror.current;
    changed.current.clear();
    adopt(merged);
    savedAt.current = nextSavedAt(Math.max(savedAt.current, stored?.savedAt ?? 0), clock.now());
    const text = serializeDraftStore(merged, { ...choices }, savedAt.current);
    lastWritten.current = text;
    persistence.current?.save(text);
  }, [storage, scopeKey, adopt, choices, clock]);

  // Serialising and writing the whole store costs in proportion to all drafts, so the changes of
  // one burst (a word typed) are written together, at most DRAFT_SAVE_COALESCE_MS after the first;
  // leaving the page, a connection change and the end of the workspace write at once.
  const saveTimer = useRef<unknown>(null);
  const saveNow = useRef(save);
  saveNow.current = save;
  const flush = useCallback(() => {
    if (saveTimer.current !== null) clock.clearTimeout(saveTimer.current);
    saveTimer.current = null;
    saveNow.current();
  }, [clock]);
  const setDrafts = useCallback(
    (next: (current: Drafts) => Drafts) => {
      const value = next(mirror.current);
      if (value === mirror.current) return;
      for (const key of changedDraftKeys(mirror.current, value)) changed.current.add(key);
      adopt(value);
      saveTimer.current ??= clock.setTimeout(flush, DRAFT_SAVE_COALESCE_MS);
    },
    [adopt, flush, clock],
  );

  useEffect(() => {
    // Before the saver's own page-hide send, so that it sends the newest store.
    window.addEventListener('pagehide', flush);
    const saver = createDraftPersistence({
      scopeKey,
      storage,
      mirror: (text) => mirrorTo.current(text),
      onMirrorResult: setSaveFailed,
      events: window,
    });
    persistence.current = saver;
    const onStorage = (event: StorageEvent) => {
      if (event.key !== scopeKey || event.newValue === null) return;
      const other = parseDraftStore(event.newValue);
      savedAt.current = Math.max(savedAt.current, other.savedAt);
      adopt(mergeChangedKeys(other.drafts, mirror.current, changed.current));
    };
    window.addEventListener('storage', onStorage);
    // A store the local copy was stale against is written at once.
    flush();
    return () => {
      flush();
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('storage', onStorage);
      saver.dispose();
      if (persistence.current === saver) persistence.current = null;
    };
  }, [scopeKey, storage, adopt, flush]);

  const updateChoices = useCallback((patch: Partial<ComposerChoices>) => {
    settingsChanged.current = true;
    updateChoicesState((current) => ({ ...current, ...patch }));
  }, []);
  // Settings change rarely, so a change is written once the new choices are in the saver's hands.
  useEffect(() => {
    if (settingsChanged.current) flush();
  }, [choices, flush]);

  // A connection that comes back gets the newest store again, without a newer time: an idle tab
  // must not win over one that is being typed in.
  const seenConnected = useRef(connected);
  useEffect(() => {
    if (seenConnected.current === connected) return;
    seenConnected.current = connected;
    flush();
    persistence.current?.resend();
  }, [connected, flush]);

  useEffect(() => setDrafts((current) => pruneDrafts(current, liveKeys)), [liveKeys, setDrafts]);

  const readDrafts = useCallback((): Readonly<Drafts> => mirror.current, []);
  const readDraft = useCallback(
    (key: string) => mirror.current[key] ?? (key === NEW_DRAFT_KEY ? mirror.current[NEW_DRAFT_KEY] : undefined) ?? fallback,
    [fallback],
  );
  /** Applies an edit; an over-long text is refused whole and reported. */
  const editDraft = useCallback(
    (key: string, patch: DraftPatch): RefusedEdit | null => {
      const refused = overLongEdit(patch);
      if (refused) return refused;
      setDrafts((current) => ({ ...current, [key]: updateDraft(current[key] ?? fallback, patch) }));
      return null;
    },
    [fallback, setDrafts],
  );
  /** The attachment picker's changes build on each other, so each applies to the latest list. */
  const updateFiles = useCallback(
    (key: string, update: (files: AttachmentEntry[]) => AttachmentEntry[]) =>
      setDrafts((current) => {
        const draft = current[key] ?? fallback;
        return { ...current, [key]: updateDraft(draft, { files: update(draft.files) }) };
      }),
    [fallback, setDrafts],
  );
  const storeDraft = useCallback((key: string, draft: ConversationDraft) => setDrafts((current) => ({ ...current, [key]: draft })), [setDrafts]);
  const resetAfterSend = useCallback(
    (key: string, requestID: string, kind: FreshDraftKind) => setDrafts((current) => resetDraftAfterSend(current, key, requestID, kind)),
    [setDrafts],
  );
  const clearComposedParts = useCallback((key: string) => void editDraft(key, { text: '', quote: null, references: [] }), [editDraft]);

  return useMemo(
    () => ({ choices, updateChoices, saveFailed, subscribe, readDrafts, readDraft, editDraft, updateFiles, storeDraft, resetAfterSend, clearComposedParts }),
    [choices, updateChoices, saveFailed, subscribe, readDrafts, readDraft, editDraft, updateFiles, storeDraft, resetAfterSend, clearComposedParts],
  );
}

export type DraftStoreHandle = ReturnType<typeof useDraftStore>;

/** The stored draft of one key, re-rendering its caller only when that draft changes. */
export function useStoredDraft(store: Pick<DraftStoreHandle, 'subscribe' | 'readDraft'>, key: string): ConversationDraft {
  return useSyncExternalStore(store.subscribe, () => store.readDraft(key));
}
