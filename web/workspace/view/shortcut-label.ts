// How a keyboard shortcut is written in titles: "Ctrl" (or "⌘" on Apple platforms), " + " and the key.

export function isApplePlatform(): boolean {
  return typeof navigator !== 'undefined' && /Mac|iPhone|iPad|iPod/i.test(navigator.platform || navigator.userAgent);
}

export function shortcutLabel(key: string): string {
  return `${isApplePlatform() ? '⌘' : 'Ctrl'} + ${key}`;
}
