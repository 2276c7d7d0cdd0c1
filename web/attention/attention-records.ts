// What the local service answers about the things that need the user, and the rules the page
// derives from it. The service decides what is news; the page only relays it.
import { completionSounds, type CompletionSound } from './completion-sounds';

export const attentionKinds = ['approval', 'input', 'review', 'interrupted', 'failed', 'completed'] as const;
export type AttentionKind = (typeof attentionKinds)[number];
export type AttentionFilter = 'all' | AttentionKind;

export type AttentionItem = {
  key: string;
  kind: AttentionKind;
  conversationKey: string;
  title: string;
  detail: string;
  updatedAt: string;
};

export interface AttentionPreferences {
  enabled: boolean;
  quietUntil: number | null;
  completionSound?: CompletionSound | (string & {});
}

export interface AttentionNotification {
  kind: AttentionKind | (string & {});
  conversationKey: string;
}

export interface AttentionCheck {
  items: AttentionItem[];
  preferences: AttentionPreferences;
  notifications: AttentionNotification[];
}

export interface AttentionSnapshot {
  items: AttentionItem[];
  preferences: AttentionPreferences;
}

const TARGET_KINDS = new Set(['workflow', 'remote', 'local', 'brain']);
const UUID = /^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$/;

/** "attention", or a conversation key: a known kind, ":" and a UUID in its 36-character form. */
export function isValidNotificationTarget(value: unknown): value is string {
  if (value === 'attention') return true;
  if (typeof value !== 'string') return false;
  const colon = value.indexOf(':');
  return colon > 0 && TARGET_KINDS.has(value.slice(0, colon)) && UUID.test(value.slice(colon + 1));
}

export function isQuiet(preferences: AttentionPreferences | undefined, now: number): boolean {
  return preferences?.quietUntil != null && preferences.quietUntil > now;
}

/** The sound to play for a check's news, or null when nothing should sound. */
export function completionSoundFor(check: Pick<AttentionCheck, 'preferences' | 'notifications'>, now = Date.now()): CompletionSound | null {
  const { preferences } = check;
  if (!preferences?.enabled || isQuiet(preferences, now)) return null;
  const sound = preferences.completionSound;
  if (!sound || sound === 'off' || !(completionSounds as readonly string[]).includes(sound)) return null;
  return (check.notifications ?? []).some((note) => note.kind === 'completed') ? (sound as CompletionSound) : null;
}

/** A saved answer that keeps the sound silent from now on. */
export function silencesSound(preferences: AttentionPreferences, now: number): boolean {
  return !preferences.enabled || preferences.completionSound === 'off' || isQuiet(preferences, now);
}

/** Where a toast for a check's news leads, of which kind, for how many, and whether it is silent. */
export function toastFor(notifications: readonly AttentionNotification[]) {
  const first = notifications[0];
  if (!first) return null;
  return {
    target: notifications.length === 1 ? first.conversationKey : 'attention',
    kind: first.kind,
    count: notifications.length,
    silent: notifications.some((note) => note.kind === 'completed'),
  };
}
