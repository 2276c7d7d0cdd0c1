// What a device may call itself and how it may look. A peer's icon reaches an <img> only through
// `isNodeProfile`, so a picture is a small PNG, JPEG or WebP data address and nothing else.
import { t } from '../shell/messages';

export const nodeIconIds = ['monitor', 'laptop', 'terminal', 'bot', 'spark', 'rocket'] as const;
export type NodeIconId = (typeof nodeIconIds)[number];

const ICON_LABEL_KEYS: Readonly<Record<NodeIconId, string>> = {
  monitor: '台式机',
  laptop: '笔记本',
  terminal: '终端',
  bot: '机器人',
  spark: '星光',
  rocket: '火箭',
};

export function nodeIconLabel(id: NodeIconId): string {
  return t(ICON_LABEL_KEYS[id]);
}

export const NODE_NAME_LIMIT = 80;
export const NODE_PICTURE_LIMIT = 4_096;
const PICTURE_PATTERN = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

export function isNodeIconId(value: unknown): value is NodeIconId {
  return typeof value === 'string' && (nodeIconIds as readonly string[]).includes(value);
}

/** Counted untrimmed, so trailing spaces cannot smuggle a longer name past the field's limit. */
export function isNodeRemark(text: unknown): text is string {
  return typeof text === 'string' && text.trim() !== '' && text.length <= NODE_NAME_LIMIT && !CONTROL_CHARACTER.test(text);
}

export function isNodeProfile(value: unknown): value is { name: string; icon: string } {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const { name, icon } = value as Record<string, unknown>;
  if (!isNodeRemark(name) || typeof icon !== 'string' || icon.length > NODE_PICTURE_LIMIT) return false;
  return isNodeIconId(icon) || PICTURE_PATTERN.test(icon);
}
