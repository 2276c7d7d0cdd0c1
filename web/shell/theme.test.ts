import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import bootScript from './boot-theme.js?raw';
import { resetBridgeForTests, setBridgeForTests } from './bridge';
import {
  applyTheme,
  createThemeStore,
  getThemeSnapshot,
  normalizeThemePreference,
  resolveTheme,
  selectTheme,
  startTheme,
  type ThemePreference,
} from './theme';
import { desktopInfoAnswer, fakeBridge } from './test-support/fake-bridge';
import { stubAnimationFrames, stubColorScheme } from './test-support/media';

const root = document.documentElement;

function resetDocument() {
  for (const name of ['data-theme', 'data-theme-preference', 'data-theme-switching', 'style']) root.removeAttribute(name);
  document.head.innerHTML = '<meta name="theme-color" content="#ffffff">';
  localStorage.clear();
  sessionStorage.clear();
  delete window.__TARNWEY_THEME__;
  delete window.__TARNWEY_THEME_SESSION__;
}

beforeEach(resetDocument);
afterEach(() => {
  resetBridgeForTests();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('theme words', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['Dark', 'system'],
    [null, 'system'],
    [1, 'system'],
  ])('normalizeThemePreference(%j) is %s', (value, expected) => {
    expect(normalizeThemePreference(value)).toBe(expected);
  });

  it.each([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('resolveTheme(%s, dark system %s) is %s', (preference, dark, expected) => {
    expect(resolveTheme(preference, dark)).toBe(expected);
  });
});

describe('the theme store', () => {
  function store(initial: ThemePreference, save: (p: ThemePreference) => Promise<void> | void = () => undefined) {
    const apply = vi.fn();
    const saveMock = vi.fn(save);
    const themeStore = createThemeStore(initial, false, saveMock, apply);
    return { themeStore, apply, save: saveMock };
  }

  it('applies nothing on creation and the saved choice after the save', async () => {
    const { themeStore, apply, save } = store('light');
    expect(apply).not.toHaveBeenCalled();
    await themeStore.select('dark');
    expect(save).toHaveBeenCalledWith('dark');
    expect(apply.mock.calls).toEqual([
      ['light', 'light'],
      ['dark', 'dark'],
    ]);
    expect(themeStore.getSnapshot()).toEqual({ preference: 'dark', resolved: 'dark', saving: false, failed: false });
    expect(Object.isFrozen(themeStore.getSnapshot())).toBe(true);
  });

  it('does nothing when the current preference is chosen again', async () => {
    const { themeStore, save, apply } = store('dark');
    await themeStore.select('dark');
    expect(save).not.toHaveBeenCalled();
    expect(apply).not.toHaveBeenCalled();
  });

  it('keeps the old theme on a failed save, shows the failure, and saves the same choice again', async () => {
    let fail = true;
    const { themeStore, save } = store('light', () => (fail ? Promise.reject(new Error('disk')) : undefined));
    await themeStore.select('dark');
    expect(themeStore.getSnapshot()).toEqual({ preference: 'light', resolved: 'light', saving: false, failed: true });
    // After a failure even the preference in force is saved again, and success clears the failure.
    fail = false;
    await themeStore.select('light');
    expect(save).toHaveBeenCalledTimes(2);
    expect(themeStore.getSnapshot()).toEqual({ preference: 'light', resolved: 'light', saving: false, failed: false });
  });

  it('ignores a second choice while one is being saved', async () => {
    let finish!: () => void;
    const { themeStore, save } = store('light', () => new Promise<void>((resolve) => (finish = resolve)));
    const first = themeStore.select('dark');
    expect(themeStore.getSnapshot()).toMatchObject({ preference: 'light', saving: true });
    await themeStore.select('system');
    finish();
    await first;
    expect(save).toHaveBeenCalledTimes(1);
    expect(themeStore.getSnapshot().preference).toBe('dark');
  });

  it('refuses a word that is no theme', async () => {
    const { themeStore } = store('light');
    await expect(themeStore.select('blue' as ThemePreference)).rejects.toThrow('Invalid theme');
  });

  it('follows the system only while the preference is "system"', () => {
    const system = store('system');
    const listener = vi.fn();
    system.themeStore.subscribe(listener);
    system.themeStore.systemChanged(true);
    expect(system.themeStore.getSnapshot().resolved).toBe('dark');
    expect(listener).toHaveBeenCalledTimes(1);
    system.themeStore.systemChanged(true);
    expect(listener).toHaveBeenCalledTimes(1);

    const light = store('light');
    light.themeStore.systemChanged(true);
    expect(light.apply).not.toHaveBeenCalled();
  });
});

describe('applyTheme', () => {
  it('sets the attributes, the colours and the session key', () => {
    window.__TARNWEY_THEME_SESSION__ = 'tarnwey.theme.session.1';
    applyTheme('dark', 'system');
    expect(root.getAttribute('data-theme')).toBe('dark');
    expect(root.getAttribute('data-theme-preference')).toBe('system');
    expect(root.style.colorScheme).toBe('dark');
    expect(root.style.backgroundColor).toBe('rgb(30, 32, 37)');
    expect(document.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe('#1e2025');
    expect(sessionStorage.getItem('tarnwey.theme.session.1')).toBe('system');
  });

  it('ignores a session storage that fails', () => {
    window.__TARNWEY_THEME_SESSION__ = 'tarnwey.theme.session.1';
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => applyTheme('light', 'light')).not.toThrow();
    expect(root.getAttribute('data-theme')).toBe('light');
  });

  it('turns transitions off for two frames after the last change of theme', () => {
    const frames = stubAnimationFrames();
    applyTheme('light', 'light');
    expect(root.hasAttribute('data-theme-switching')).toBe(false);
    applyTheme('dark', 'dark');
    expect(root.hasAttribute('data-theme-switching')).toBe(true);
    frames.nextFrame();
    applyTheme('light', 'light');
    frames.nextFrame();
    // Two frames after the first change, but only one after the second.
    expect(root.hasAttribute('data-theme-switching')).toBe(true);
    frames.nextFrame();
    expect(root.hasAttribute('data-theme-switching')).toBe(false);
    applyTheme('light', 'system');
    expect(root.hasAttribute('data-theme-switching')).toBe(false);
  });
});

describe('the boot script', () => {
  const runBoot = () => window.eval(bootScript);

  it.each([
    ['a dark system with empty storage', undefined, null, true, 'dark', 'system', 'rgb(30, 32, 37)'],
    ['a light system with empty storage', undefined, null, false, 'light', 'system', 'rgb(255, 255, 255)'],
    ['the stored browser choice', undefined, 'dark', false, 'dark', 'dark', 'rgb(30, 32, 37)'],
    ['the desktop word over storage', 'light', 'dark', true, 'light', 'light', 'rgb(255, 255, 255)'],
    ['an unknown word as "system"', 'sepia', null, true, 'dark', 'system', 'rgb(30, 32, 37)'],
  ] as const)('starts from %s', (_name, nativeWord, stored, systemDark, resolved, preference, background) => {
    stubColorScheme(systemDark);
    if (nativeWord !== undefined) window.__TARNWEY_THEME__ = nativeWord as 'light';
    if (stored !== null) localStorage.setItem('tarnwey.ui.theme', stored);
    runBoot();
    expect(root.getAttribute('data-theme')).toBe(resolved);
    expect(root.getAttribute('data-theme-preference')).toBe(preference);
    expect(root.style.colorScheme).toBe(resolved);
    expect(root.style.backgroundColor).toBe(background);
    expect(document.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe(
      resolved === 'dark' ? '#1e2025' : '#ffffff',
    );
  });

  it('survives a storage that throws', () => {
    stubColorScheme(false);
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    runBoot();
    expect(root.getAttribute('data-theme-preference')).toBe('system');
  });
});

describe('startTheme', () => {
  it('takes the desktop preference and saves choices through the native command', async () => {
    const scheme = stubColorScheme(false);
    const fake = fakeBridge({ desktop_info: () => desktopInfoAnswer({ theme: 'dark' }), set_desktop_theme: () => null });
    setBridgeForTests(fake.bridge);
    await startTheme();
    expect(getThemeSnapshot()).toMatchObject({ preference: 'dark', resolved: 'dark' });
    expect(root.getAttribute('data-theme')).toBe('dark');
    await selectTheme('system');
    expect(fake.invoke).toHaveBeenCalledWith('set_desktop_theme', { theme: 'system' });
    scheme.setDark(true);
    expect(root.getAttribute('data-theme')).toBe('dark');
    scheme.setDark(false);
    expect(root.getAttribute('data-theme')).toBe('light');
  });

  it("keeps the boot script's choice when desktop_info fails", async () => {
    stubColorScheme(false);
    root.setAttribute('data-theme-preference', 'dark');
    setBridgeForTests(fakeBridge().bridge);
    await startTheme();
    expect(getThemeSnapshot().preference).toBe('dark');
  });

  it("falls back to the boot script's choice when desktop_info never answers", async () => {
    vi.useFakeTimers();
    try {
      stubColorScheme(false);
      root.setAttribute('data-theme-preference', 'dark');
      setBridgeForTests(fakeBridge({ desktop_info: () => new Promise(() => undefined) }).bridge);
      let started = false;
      void startTheme().then(() => (started = true));
      await vi.advanceTimersByTimeAsync(2_999);
      expect(started).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(started).toBe(true);
      expect(getThemeSnapshot().preference).toBe('dark');
    } finally {
      vi.useRealTimers();
    }
  });

  it('uses local storage in a browser, and a failed write shows as a failure', async () => {
    stubColorScheme(false);
    setBridgeForTests(undefined);
    localStorage.setItem('tarnwey.ui.theme', 'light');
    await startTheme();
    expect(getThemeSnapshot().preference).toBe('light');
    await selectTheme('dark');
    expect(localStorage.getItem('tarnwey.ui.theme')).toBe('dark');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    await selectTheme('light');
    expect(getThemeSnapshot()).toMatchObject({ preference: 'dark', failed: true });
  });

  it('listens to the system only once however often it starts', async () => {
    const scheme = stubColorScheme(false);
    setBridgeForTests(undefined);
    await startTheme();
    await startTheme();
    expect(scheme.listenerCount()).toBe(1);
  });
});
