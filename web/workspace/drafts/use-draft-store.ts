// The drafts of one workspace (one user on one node): loaded once, kept in state and in a
// synchronous mirror, saved on every change and pruned with the conversation list.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { type ComposerChoices, chooseDraftStore, seedComposerChoices } from './draft-load';
import { type DraftPatch, type FreshDraftKind, pruneDrafts, resetDraftAfterSend, updateDraft } from './draft-edits';
import { type ConversationDraft, NEW_DRAFT_KEY, freshNewConversationDraft } from './draft-model';
import { createDraftPersistence, nextSavedAt, readStoredDrafts, serializeDraftStore } from './draft-save';

export interface DraftStoreInput {
  scopeKey: string;
  serviceCopy: unknown;
  seed: { policyProjectID?: string | null; projectIDs: readonly string[]; defaultModel?: string | null };
  liveKeys: ReadonlySet<string>;
  connected: boolean;
}

function safeLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function useDraftStore({ scopeKey, serviceCopy, seed, liveKeys, connected }: DraftStoreInput) {
  const [initial] = useState(() => {
    const store = chooseDraftStore(readStoredDrafts(safeLocalStorage(), scopeKey), typeof serviceCopy === 'string' ? serviceCopy : null);
    return { store, choices: seedComposerChoices(store.settings, seed) };
  });
  const [drafts, setDraftsState] = useState(initial.store.drafts);
  const [choices, setChoices] = useState<ComposerChoices>(initial.choices);
  const [saveFailed, setSaveFailed] = useState(false);
  const mirror = useRef(drafts);
  const savedAt = useRef(initial.store.savedAt);
  const fallback = useMemo(() => freshNewConversationDraft(), []);
  const firstRender = useRef(true);

  const setDrafts = useCallback((next: (current: Record<string, ConversationDraft>) => Record<string, ConversationDraft>) => {
    const value = next(mirror.current);
    if (value === mirror.current) return;
    mirror.current = value;
    setDraftsState(value);
  }, []);

  const persistence = useMemo(
    () =>
      createDraftPersistence({
        scopeKey,
        storage: safeLocalStorage(),
        mirror: (text) => apiRequest('/ui/drafts', { value: text }),
        onMirrorResult: setSaveFailed,
        events: window,
      }),
    [scopeKey],
  );
  useEffect(() => () => persistence.dispose(), [persistence]);

  useEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    savedAt.current = nextSavedAt(savedAt.current, Date.now());
    persistence.save(serializeDraftStore(drafts, { ...choices }, savedAt.current));
  }, [drafts, choices, persistence, connected]);

  useEffect(() => setDrafts((current) => pruneDrafts(current, liveKeys)), [liveKeys, setDrafts]);

  const readDraft = useCallback((key: string) => mirror.current[key] ?? (key === NEW_DRAFT_KEY ? mirror.current[NEW_DRAFT_KEY] : undefined) ?? fallback, [fallback]);
  const editDraft = useCallback(
    (key: string, patch: DraftPatch) => setDrafts((current) => ({ ...current, [key]: updateDraft(current[key] ?? fallback, patch) })),
    [fallback, setDrafts],
  );
  const storeDraft = useCallback((key: string, draft: ConversationDraft) => setDrafts((current) => ({ ...current, [key]: draft })), [setDrafts]);
  const resetAfterSend = useCallback(
    (key: string, requestID: string, kind: FreshDraftKind) => setDrafts((current) => resetDraftAfterSend(current, key, requestID, kind)),
    [setDrafts],
  );
  const clearComposedParts = useCallback(
    (key: string) => editDraft(key, { text: '', quote: null, references: [] }),
    [editDraft],
  );

  return { drafts, choices, setChoices, saveFailed, readDraft, editDraft, storeDraft, resetAfterSend, clearComposedParts };
}

export type DraftStoreHandle = ReturnType<typeof useDraftStore>;
