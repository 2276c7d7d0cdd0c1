import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from './bridge';
import { i18n } from './messages';
import { startTheme } from './theme';
import { ThemeControl } from './ThemeControl';
import { desktopInfoAnswer, fakeBridge } from './test-support/fake-bridge';
import { stubColorScheme } from './test-support/media';

beforeEach(async () => {
  stubColorScheme(false);
  await i18n.changeLanguage('zh-CN');
});
afterEach(() => {
  resetBridgeForTests();
  vi.unstubAllGlobals();
});

async function startDesktop(saveTheme: () => unknown) {
  setBridgeForTests(
    fakeBridge({ desktop_info: () => desktopInfoAnswer({ theme: 'light' }), set_desktop_theme: saveTheme }).bridge,
  );
  await startTheme();
}

describe('ThemeControl', () => {
  it('offers the three choices with the current one checked, and announces a saved choice', async () => {
    await startDesktop(() => null);
    render(<ThemeControl />);
    expect(screen.getByRole('button', { name: '外观' }).title).toBe('外观');
    await userEvent.click(screen.getByRole('button', { name: '外观' }));
    const items = screen.getAllByRole('menuitemradio');
    expect(items.map((item) => [item.textContent, item.getAttribute('aria-checked')])).toEqual([
      ['浅色', 'true'],
      ['深色', 'false'],
      ['跟随系统', 'false'],
    ]);
    await userEvent.click(screen.getByRole('menuitemradio', { name: '深色' }));
    expect((await screen.findByRole('status')).textContent).toBe('深色');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
  });

  it('keeps the old theme and shows the failure when saving fails', async () => {
    await startDesktop(() => Promise.reject('写入失败'));
    render(<ThemeControl />);
    await userEvent.click(screen.getByRole('button', { name: '外观' }));
    await userEvent.click(screen.getByRole('menuitemradio', { name: '深色' }));
    expect((await screen.findByRole('alert')).textContent).toBe('外观设置未能保存，请重试。');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it('refuses a new choice while one is being saved, and keeps the focus on the control throughout', async () => {
    let finish!: () => void;
    await startDesktop(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<ThemeControl />);
    const trigger = screen.getByRole('button', { name: '外观' });
    await userEvent.click(trigger);
    await userEvent.click(screen.getByRole('menuitemradio', { name: '深色' }));
    expect(trigger.getAttribute('aria-disabled')).toBe('true');
    expect(document.activeElement).toBe(trigger);
    await userEvent.click(trigger);
    expect(screen.queryByRole('menu')).toBeNull();
    await act(async () => finish());
    expect(trigger.getAttribute('aria-disabled')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });
});
