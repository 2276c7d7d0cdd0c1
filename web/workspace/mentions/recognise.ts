// Which completion menu the text before the cursor asks for: "@" (a device or a workspace file),
// "#" (a memory or a Skill) or "/" (a slash command). Inside code nothing opens, and an "@" inside
// a word (an e-mail address) is not a mention.
import { isInsideCode } from './fuzzy';

export interface MentionToken {
  start: number;
  end: number;
  query: string;
}

export interface DeviceMention extends MentionToken {
  mode: 'locked' | 'preferred';
}

const DEVICE_TOKEN = /(^|\s)(@@?)([^@\r\n]*)$/;
const FILE_TOKEN = /(^|\s)@([^\s@]*)$/;
const KNOWLEDGE_TOKEN = /(^|\s)#([^#\s]*)$/;
const SLASH_TOKEN = /(^|\s)\/([^\s/]*)$/;

function token(markerLength: number, before: string, end: number, query: string): MentionToken {
  const start = before.length - query.length - markerLength;
  return { start, end, query };
}

/** "@" or "@@" and a device query (which may hold spaces when some device's label holds them). */
export function deviceMention(before: string, end: number, labels: readonly string[]): DeviceMention | null {
  if (isInsideCode(before)) return null;
  const match = DEVICE_TOKEN.exec(before);
  if (!match) return null;
  const marker = match[2]!;
  const query = match[3]!;
  if (/\s/.test(query)) {
    const lower = query.toLocaleLowerCase('zh-CN');
    if (!labels.some((label) => label.toLocaleLowerCase('zh-CN').includes(lower))) return null;
  }
  return { ...token(marker.length, before, end, query), mode: marker === '@@' ? 'locked' : 'preferred' };
}

export function fileMention(before: string, end: number): MentionToken | null {
  if (isInsideCode(before)) return null;
  const match = FILE_TOKEN.exec(before);
  if (!match) return null;
  const query = match[2]!;
  if (query.startsWith('@') || /^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(query) || query.includes('://')) return null;
  if (query.split(/[/\\]/).some((segment) => segment === '..')) return null;
  return token(1, before, end, query);
}

export function knowledgeMention(before: string, end: number): MentionToken | null {
  if (isInsideCode(before)) return null;
  const match = KNOWLEDGE_TOKEN.exec(before);
  if (!match || match[2]!.includes('://')) return null;
  return token(1, before, end, match[2]!);
}

export function slashCommand(before: string, end: number): MentionToken | null {
  const match = SLASH_TOKEN.exec(before);
  return match ? token(1, before, end, match[2]!) : null;
}

export interface MenuRights {
  devices: boolean;
  files: boolean;
  knowledge: boolean;
  slash: boolean;
}

export type RecognisedMenu =
  | { kind: 'mention'; mention: DeviceMention; fileEligible: boolean }
  | { kind: 'knowledge'; mention: MentionToken }
  | { kind: 'slash'; mention: MentionToken }
  | null;

/** The menu for the text and a collapsed cursor, by the precedence "@", then "#", then "/". */
export function recogniseMenu(text: string, cursor: number, rights: MenuRights, deviceLabels: readonly string[]): RecognisedMenu {
  const before = text.slice(0, cursor);
  const device = rights.devices ? deviceMention(before, cursor, deviceLabels) : null;
  const file = rights.files ? fileMention(before, cursor) : null;
  if (device) return { kind: 'mention', mention: device, fileEligible: device.mode !== 'locked' && file !== null };
  if (file) return { kind: 'mention', mention: { ...file, mode: 'preferred' }, fileEligible: true };
  const knowledge = rights.knowledge ? knowledgeMention(before, cursor) : null;
  if (knowledge) return { kind: 'knowledge', mention: knowledge };
  const slash = rights.slash ? slashCommand(before, cursor) : null;
  return slash ? { kind: 'slash', mention: slash } : null;
}
