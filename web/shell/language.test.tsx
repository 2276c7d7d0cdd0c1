import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from './bridge';
import { changeLanguage, startLanguage } from './language';
import { LanguageSelector } from './LanguageSelector';
import { currentLanguage, i18n } from './messages';
import { desktopInfoAnswer, fakeBridge } from './test-support/fake-bridge';

beforeEach(async () => {
  localStorage.clear();
  await i18n.changeLanguage('zh-CN');
  document.documentElement.lang = 'zh-CN';
});
afterEach(() => {
  resetBridgeForTests();
  vi.restoreAllMocks();
});

describe('startLanguage', () => {
  it.each([
    ['en-US', 'en'],
    ['en', 'en'],
    ['fr', 'zh-CN'],
  ])('in a browser, a stored %j starts in %s', async (stored, expected) => {
    setBridgeForTests(undefined);
    localStorage.setItem('tarnwey.ui.language', stored);
    await startLanguage();
    expect(currentLanguage()).toBe(expected);
    expect(document.documentElement.lang).toBe(expected);
  });

  it('takes the desktop locale, and stays Chinese when desktop_info fails', async () => {
    setBridgeForTests(fakeBridge({ desktop_info: () => desktopInfoAnswer({ locale: 'en' }) }).bridge);
    await startLanguage();
    expect(currentLanguage()).toBe('en');

    await i18n.changeLanguage('zh-CN');
    setBridgeForTests(fakeBridge().bridge);
    await startLanguage();
    expect(currentLanguage()).toBe('zh-CN');
  });

  it('starts in Chinese after about 3 seconds when desktop_info never answers', async () => {
    vi.useFakeTimers();
    try {
      setBridgeForTests(fakeBridge({ desktop_info: () => new Promise(() => undefined) }).bridge);
      let started = false;
      void startLanguage().then(() => (started = true));
      await vi.advanceTimersByTimeAsync(2_999);
      expect(started).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(started).toBe(true);
      expect(currentLanguage()).toBe('zh-CN');
    } finally {
      vi.useRealTimers();
    }
  });

  it('stays Chinese when storage throws', async () => {
    setBridgeForTests(undefined);
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    await startLanguage();
    expect(currentLanguage()).toBe('zh-CN');
  });
});

describe('changeLanguage', () => {
  it('refuses a regional tag and changes nothing', async () => {
    setBridgeForTests(undefined);
    await expect(changeLanguage('en-US')).rejects.toThrow('Unsupported language');
    expect(currentLanguage()).toBe('zh-CN');
    expect(localStorage.getItem('tarnwey.ui.language')).toBeNull();
  });

  it('saves through the desktop before switching', async () => {
    const fake = fakeBridge({ set_desktop_language: () => null });
    setBridgeForTests(fake.bridge);
    await changeLanguage('en');
    expect(fake.invoke).toHaveBeenCalledWith('set_desktop_language', { locale: 'en' });
    expect(currentLanguage()).toBe('en');
    expect(document.documentElement.lang).toBe('en');
  });

  it('leaves the language as it was when the save fails', async () => {
    setBridgeForTests(fakeBridge({ set_desktop_language: () => Promise.reject('写入失败') }).bridge);
    await expect(changeLanguage('en')).rejects.toBe('写入失败');
    expect(currentLanguage()).toBe('zh-CN');
    expect(document.documentElement.lang).toBe('zh-CN');
  });
});

describe('LanguageSelector', () => {
  it('switches the language and renders in it', async () => {
    setBridgeForTests(undefined);
    render(<LanguageSelector />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '界面语言' }), 'en');
    expect(await screen.findByRole('combobox', { name: 'Interface language' })).toHaveProperty('value', 'en');
    expect(localStorage.getItem('tarnwey.ui.language')).toBe('en');
  });

  it('shows the failure and keeps the language', async () => {
    let fail!: (reason: string) => void;
    setBridgeForTests(
      fakeBridge({ set_desktop_language: () => new Promise((_resolve, reject) => (fail = reject)) }).bridge,
    );
    render(<LanguageSelector />);
    const select = screen.getByRole('combobox', { name: '界面语言' });
    await userEvent.selectOptions(select, 'en');
    expect(select).toHaveProperty('disabled', true);
    fail('disk');
    expect((await screen.findByRole('alert')).textContent).toBe('语言设置未能保存，请重试。');
    expect(select).toHaveProperty('disabled', false);
    expect(select).toHaveProperty('value', 'zh-CN');
  });
});
