// The theme: one store that saves a choice first and applies it only once the save succeeded,
// and the document attributes that the stylesheet and the boot script agree on.
import { BOOT_STEP_LIMIT_MS, withTimeLimit } from './time-limit';

export type ThemePreference = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

export interface ThemeState {
  readonly preference: ThemePreference;
  readonly resolved: ResolvedTheme;
  readonly saving: boolean;
  readonly failed: boolean;
}

export const THEME_STORAGE_KEY = 'tarnwey.ui.theme';
export const DARK_QUERY = '(prefers-color-scheme: dark)';
export const themeBackground: Readonly<Record<ResolvedTheme, string>> = { dark: '#1e2025', light: '#ffffff' };

export function normalizeThemePreference(value: unknown): ThemePreference {
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function resolveTheme(preference: ThemePreference, systemDark: boolean): ResolvedTheme {
  if (preference === 'system') return systemDark ? 'dark' : 'light';
  return preference;
}

let switchCounter = 0;

export function applyTheme(resolved: ResolvedTheme, preference: ThemePreference): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  const previous = root.getAttribute('data-theme');
  if (previous !== null && previous !== resolved) {
    // Transitions stay off until the new theme has painted, so it swaps in one frame.
    const mine = ++switchCounter;
    root.setAttribute('data-theme-switching', '');
    void root.offsetWidth;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (switchCounter === mine) root.removeAttribute('data-theme-switching');
      }),
    );
  }
  root.setAttribute('data-theme', resolved);
  root.setAttribute('data-theme-preference', preference);
  root.style.colorScheme = resolved;
  root.style.backgroundColor = themeBackground[resolved];
  document.querySelector('meta[name="theme-color"]')?.setAttribute('content', themeBackground[resolved]);
  const sessionKey = window.__TARNWEY_THEME_SESSION__;
  if (typeof sessionKey === 'string' && sessionKey) {
    try {
      sessionStorage.setItem(sessionKey, preference);
    } catch {
      // A reload then starts from the native preference; nothing is lost.
    }
  }
}

export interface ThemeStore {
  getSnapshot(): ThemeState;
  subscribe(listener: () => void): () => void;
  systemChanged(dark: boolean): void;
  select(preference: ThemePreference): Promise<void>;
}

export function createThemeStore(
  initial: ThemePreference,
  systemDark: boolean,
  save: (preference: ThemePreference) => Promise<void> | void,
  apply: (resolved: ResolvedTheme, preference: ThemePreference) => void,
): ThemeStore {
  let dark = systemDark;
  let snapshot: ThemeState = Object.freeze({
    preference: initial,
    resolved: resolveTheme(initial, dark),
    saving: false,
    failed: false,
  });
  const listeners = new Set<() => void>();

  const set = (next: ThemeState) => {
    snapshot = Object.freeze({ ...next });
    apply(snapshot.resolved, snapshot.preference);
    for (const listener of [...listeners]) listener();
  };

  return {
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    systemChanged(nowDark) {
      dark = nowDark;
      const resolved = resolveTheme(snapshot.preference, dark);
      if (resolved !== snapshot.resolved) set({ ...snapshot, resolved });
    },
    async select(preference) {
      if (preference !== 'light' && preference !== 'dark' && preference !== 'system') {
        throw new Error('Invalid theme');
      }
      if (snapshot.saving || (preference === snapshot.preference && !snapshot.failed)) return;
      // The document keeps the old theme while the choice is being saved.
      set({ ...snapshot, saving: true, failed: false });
      try {
        await save(preference);
      } catch {
        set({ ...snapshot, saving: false, failed: true });
        return;
      }
      set({ preference, resolved: resolveTheme(preference, dark), saving: false, failed: false });
    },
  };
}

let themeStore: ThemeStore = createThemeStore('system', false, () => undefined, applyTheme);
const storeListeners = new Set<() => void>();
let unsubscribeStore = themeStore.subscribe(() => storeListeners.forEach((listener) => listener()));

function replaceThemeStore(next: ThemeStore): void {
  unsubscribeStore();
  themeStore = next;
  unsubscribeStore = next.subscribe(() => storeListeners.forEach((listener) => listener()));
  storeListeners.forEach((listener) => listener());
}

export const getThemeSnapshot = (): ThemeState => themeStore.getSnapshot();
export function subscribeTheme(listener: () => void): () => void {
  storeListeners.add(listener);
  return () => storeListeners.delete(listener);
}
export const selectTheme = (preference: ThemePreference): Promise<void> => themeStore.select(preference);

function systemDarkQuery(): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
}

let stopListeningToSystem: (() => void) | undefined;

export async function startTheme(): Promise<void> {
  const { invoke, isDesktopShell } = await import('./bridge-core');
  const desktop = isDesktopShell();
  let preference = normalizeThemePreference(document.documentElement.getAttribute('data-theme-preference'));
  if (desktop) {
    try {
      const info = await withTimeLimit(invoke<{ theme?: unknown }>('desktop_info'), BOOT_STEP_LIMIT_MS);
      preference = normalizeThemePreference(info?.theme);
    } catch {
      // No answer in time, or a failed one: the boot script's choice stands.
    }
  } else {
    try {
      preference = normalizeThemePreference(localStorage.getItem(THEME_STORAGE_KEY));
    } catch {
      // The boot script's choice stands.
    }
  }
  const query = systemDarkQuery();
  const save = desktop
    ? async (theme: ThemePreference) => {
        await invoke('set_desktop_theme', { theme });
      }
    : (theme: ThemePreference) => localStorage.setItem(THEME_STORAGE_KEY, theme);
  const store = createThemeStore(preference, query?.matches ?? false, save, applyTheme);
  replaceThemeStore(store);
  const { resolved } = store.getSnapshot();
  applyTheme(resolved, preference);
  stopListeningToSystem?.();
  if (query) {
    const onChange = (event: MediaQueryListEvent) => themeStore.systemChanged(event.matches);
    query.addEventListener('change', onChange);
    stopListeningToSystem = () => query.removeEventListener('change', onChange);
  }
}
