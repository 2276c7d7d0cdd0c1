// The drafts of one workspace (one user on one node): loaded once, kept in state and in a
// synchronous mirror, saved on every change and pruned with the conversation list. Another tab's
// saves arrive through the "storage" event and are adopted for the keys this tab did not change.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { type ComposerChoices, chooseDraftStore, parseDraftStore, seedComposerChoices } from './draft-load';
import { type DraftPatch, type FreshDraftKind, overLongEdit, pruneDrafts, resetDraftAfterSend, updateDraft } from './draft-edits';
import { type ConversationDraft, NEW_DRAFT_KEY, freshNewConversationDraft } from './draft-model';
import { type DraftPersistence, createDraftPersistence, nextSavedAt, readStoredDrafts, serializeDraftStore } from './draft-save';
import { type Drafts, changedDraftKeys, mergeChangedKeys } from './draft-tabs';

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

export function useDraftStore({ scopeKey, serviceCopy, seed, liveKeys, connected, storage: givenStorage, mirror: givenMirror }: DraftStoreInput) {
  const [storage] = useState(() => (givenStorage === undefined ? safeLocalStorage() : givenStorage));
  const [initial] = useState(() => {
    const localText = readStoredDrafts(storage, scopeKey);
    const store = chooseDraftStore(localText, typeof serviceCopy === 'string' ? serviceCopy : null);
    // When the service's copy is newer than this browser's, the stored copy is stale for every
    // key, so the first save writes them all.
    const staleLocally = store.savedAt > parseDraftStore(localText).savedAt;
    return { store, choices: seedComposerChoices(store.settings, seed), staleLocally };
  });
  const [drafts, setDraftsState] = useState(initial.store.drafts);
  const [choices, setChoices] = useState<ComposerChoices>(initial.choices);
  const updateChoices = useCallback((patch: Partial<ComposerChoices>) => setChoices((current) => ({ ...current, ...patch })), []);
  const [saveFailed, setSaveFailed] = useState(false);
  const mirror = useRef(drafts);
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
    setDraftsState(value);
  }, []);
  const setDrafts = useCallback(
    (next: (current: Drafts) => Drafts) => {
      const value = next(mirror.current);
      if (value === mirror.current) return;
      for (const key of changedDraftKeys(mirror.current, value)) changed.current.add(key);
      adopt(value);
    },
    [adopt],
  );

  // The text this tab last wrote: while the stored copy still equals it, no other tab has saved
  // since, and a save needs no parse of it (typing stays cheap with many drafts).
  const lastWritten = useRef<string | null>(null);
  const save = useCallback(() => {
    if (changed.current.size === 0) return;
    const storedText = readStoredDrafts(storage, scopeKey);
    const stored = storedText && storedText !== lastWritten.current ? parseDraftStore(storedText) : null;
    const merged = stored ? mergeChangedKeys(stored.drafts, mirror.current, changed.current) : mirror.current;
    changed.current.clear();
    adopt(merged);
    savedAt.current = nextSavedAt(Math.max(savedAt.current, stored?.savedAt ?? 0), Date.now());
    const text = serializeDraftStore(merged, { ...choices }, savedAt.current);
    lastWritten.current = text;
    persistence.current?.save(text);
  }, [storage, scopeKey, adopt, choices]);

  useEffect(() => {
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
    return () => {
      window.removeEventListener('storage', onStorage);
      saver.dispose();
      if (persistence.current === saver) persistence.current = null;
    };
  }, [scopeKey, storage, adopt]);

  useEffect(save, [drafts, save]);

  // A connection that comes back gets the newest store again, without a newer time: an idle tab
  // must not win over one that is being typed in.
  const seenConnected = useRef(connected);
  useEffect(() => {
    if (seenConnected.current === connected) return;
    seenConnected.current = connected;
    persistence.current?.resend();
  }, [connected]);

  useEffect(() => setDrafts((current) => pruneDrafts(current, liveKeys)), [liveKeys, setDrafts]);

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
  const storeDraft = useCallback((key: string, draft: ConversationDraft) => setDrafts((current) => ({ ...current, [key]: draft })), [setDrafts]);
  const resetAfterSend = useCallback(
    (key: string, requestID: string, kind: FreshDraftKind) => setDrafts((current) => resetDraftAfterSend(current, key, requestID, kind)),
    [setDrafts],
  );
  const clearComposedParts = useCallback((key: string) => void editDraft(key, { text: '', quote: null, references: [] }), [editDraft]);

  return { drafts, choices, updateChoices, saveFailed, readDraft, editDraft, storeDraft, resetAfterSend, clearComposedParts };
}

export type DraftStoreHandle = ReturnType<typeof useDraftStore>;
