// The state of the composer's completion menus: which one is open, over which token, and where the
// user closed one (it stays closed while the text and the cursor stay where they were).
import type { KnowledgeKindFilter } from './completion-lists';
import type { DeviceMention, MentionToken } from './recognise';

export type MentionScope = 'devices' | 'files';

export type OpenMenu =
  | { kind: 'mention'; token: DeviceMention; fromToolbar: boolean; fileEligible: boolean; scope: MentionScope | null }
  | { kind: 'knowledge'; token: MentionToken; fromToolbar: boolean; filter: KnowledgeKindFilter }
  | { kind: 'slash'; token: MentionToken };

export type MenuKind = OpenMenu['kind'];

export interface Suppression {
  text: string;
  cursor: number;
}

export type Suppressions = Partial<Record<MenuKind, Suppression>>;

export function isSuppressed(suppressions: Suppressions, kind: MenuKind, text: string, cursor: number): boolean {
  const entry = suppressions[kind];
  return entry !== undefined && entry.text === text && entry.cursor === cursor;
}

export interface ScopeRights {
  devices: boolean;
  files: boolean;
}

/** The scope an "@" menu shows, or none when no scope is allowed. */
export function mentionScope(
  menu: { token: DeviceMention; fileEligible: boolean; scope: MentionScope | null; fromToolbar: boolean },
  rights: ScopeRights,
  hasPeers: boolean,
  deviceMatches: number,
): MentionScope | null {
  if (menu.token.mode === 'locked') return rights.devices ? 'devices' : null;
  const devices = rights.devices;
  const files = rights.files && (menu.fromToolbar || menu.fileEligible);
  if (!devices && !files) return null;
  if (devices !== files) return devices ? 'devices' : 'files';
  if (menu.scope) return menu.scope;
  if (!hasPeers || /[/.\\]/.test(menu.token.query) || deviceMatches === 0) return 'files';
  return 'devices';
}

/** The token's own text as the user typed it: its marker and its query. */
function typedToken(menu: OpenMenu): string {
  if (menu.kind === 'mention') return `${menu.token.mode === 'locked' ? '@@' : '@'}${menu.token.query}`;
  return `${menu.kind === 'knowledge' ? '#' : '/'}${menu.token.query}`;
}

/**
 * The menu's token still stands at its place in this text. A choice applies its range only then:
 * a menu that outlived its text (another conversation's draft, an edit elsewhere) changes nothing.
 * A toolbar menu has no typed token, only the cursor it opened at.
 */
export function tokenStands(text: string, menu: OpenMenu): boolean {
  if (menu.kind !== 'slash' && menu.fromToolbar) return menu.token.start <= text.length;
  return text.slice(menu.token.start, menu.token.end) === typedToken(menu);
}

/** The text with a chosen file or knowledge token removed (one of two surrounding spaces goes too). */
export function removeToken(text: string, token: MentionToken): { text: string; cursor: number } {
  let before = text.slice(0, token.start);
  const after = text.slice(token.end);
  if (before.endsWith(' ') && after.startsWith(' ')) before = before.slice(0, -1);
  return { text: before + after, cursor: before.length };
}

/** Replaces the token with a new one (a device or a folder), the cursor after it. */
export function replaceToken(text: string, token: MentionToken, replacement: string): { text: string; cursor: number } {
  const head = text.slice(0, token.start) + replacement;
  return { text: head + text.slice(token.end), cursor: head.length };
}
