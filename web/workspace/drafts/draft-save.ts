// Writing the drafts store: local storage at once on every save, the service's mirror 350 ms
// later (a newer change replaces a pending send), and a keep-alive send when the page goes away.
import type { AttachmentEntry, ConversationDraft, DraftSettings } from './draft-model';

export const DRAFT_MIRROR_DELAY_MS = 350;

export function nextSavedAt(previous: number, now: number): number {
  return Math.max(now, previous + 1);
}

function storedFile(entry: AttachmentEntry): AttachmentEntry {
  const { id, state, descriptor, error } = entry;
  const stored: AttachmentEntry = { id, file: { name: entry.file.name, size: entry.file.size, type: entry.file.type }, state };
  if (descriptor !== undefined) stored.descriptor = descriptor;
  if (error !== undefined) stored.error = error;
  return stored;
}

export function serializeDraftStore(
  drafts: Record<string, ConversationDraft>,
  settings: DraftSettings,
  savedAt: number,
): string {
  const stored: Record<string, ConversationDraft> = {};
  for (const [key, draft] of Object.entries(drafts)) {
    stored[key] = { ...draft, files: draft.files.filter((entry) => !entry.removing).map(storedFile) };
  }
  return JSON.stringify({
    version: 1,
    drafts: stored,
    savedAt,
    settings: {
      projectID: settings.projectID,
      model: settings.model,
      reasoningEffort: settings.reasoningEffort ?? null,
      approvalChoice: settings.approvalChoice,
      criteria: settings.criteria,
      sendMode: settings.sendMode,
    },
  });
}

export function readStoredDrafts(storage: Pick<Storage, 'getItem'> | null | undefined, scopeKey: string): string | null {
  try {
    return storage ? storage.getItem(scopeKey) : null;
  } catch {
    return null;
  }
}

export function sendDraftsOnPageHide(text: string): void {
  try {
    void fetch('/api/ui/drafts', {
      method: 'POST',
      credentials: 'same-origin',
      keepalive: true,
      headers: { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' },
      body: JSON.stringify({ value: text }),
    }).catch(() => undefined);
  } catch {
    // The page is going away; nothing is left to report to.
  }
}

export interface DraftPersistenceOptions {
  scopeKey: string;
  storage: Pick<Storage, 'setItem'> | null | undefined;
  mirror: (text: string) => Promise<unknown>;
  keepAlive?: (text: string) => void;
  onMirrorResult: (failed: boolean) => void;
  events?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  delayMilliseconds?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface DraftPersistence {
  save(text: string): void;
  /** Sends the newest store to the mirror again at once, as it is (a connection came back). */
  resend(): void;
  dispose(): void;
}

export function createDraftPersistence(options: DraftPersistenceOptions): DraftPersistence {
  const delay = options.delayMilliseconds ?? DRAFT_MIRROR_DELAY_MS;
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const keepAlive = options.keepAlive ?? sendDraftsOnPageHide;
  let newest: string | null = null;
  let pending: unknown = null;
  let disposed = false;

  const mirror = (text: string) => {
    options.mirror(text).then(
      () => !disposed && options.onMirrorResult(false),
      () => !disposed && options.onMirrorResult(true),
    );
  };
  const onPageHide = () => {
    if (newest !== null) keepAlive(newest);
  };
  const onOnline = () => {
    if (newest !== null) mirror(newest);
  };
  options.events?.addEventListener('pagehide', onPageHide);
  options.events?.addEventListener('online', onOnline);

  return {
    save(text) {
      newest = text;
      try {
        options.storage?.setItem(options.scopeKey, text);
      } catch {
        // Full or blocked storage: the drafts still live in memory and on the service.
      }
      if (pending !== null) clearTimer(pending);
      pending = setTimer(() => {
        pending = null;
        mirror(text);
      }, delay);
    },
    resend() {
      if (newest === null || disposed) return;
      if (pending !== null) clearTimer(pending);
      pending = null;
      mirror(newest);
    },
    dispose() {
      disposed = true;
      if (pending !== null) clearTimer(pending);
      pending = null;
      options.events?.removeEventListener('pagehide', onPageHide);
      options.events?.removeEventListener('online', onOnline);
    },
  };
}
