import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from '../bridge';
import { i18n } from '../messages';
import { desktopInfoAnswer, fakeBridge } from '../test-support/fake-bridge';
import { desktopVersionText, SidebarVersion, useDesktopVersion } from '.';
import { AboutDialog, engineVersionText, versionReport } from './AboutDialog';

afterEach(async () => {
  cleanup();
  resetBridgeForTests();
  await i18n.changeLanguage('zh-CN');
});

function Harness({ engineVersion = '1.4.0' }: { engineVersion?: string }) {
  const version = useDesktopVersion();
  return (
    <>
      <SidebarVersion version={version} onClick={() => {}} />
      <AboutDialog version={version} engineVersion={engineVersion} close={() => {}} />
    </>
  );
}

/** A desktop whose desktop_info answers are released by the test, one per read. */
function desktopWithPendingReads() {
  const pending: ((value: unknown) => void)[] = [];
  const fake = fakeBridge({ desktop_info: () => new Promise((resolve) => pending.push(resolve)) });
  setBridgeForTests(fake.bridge);
  return { pending, invoke: fake.invoke };
}

const flush = () => act(async () => {});
const copyButton = () => document.querySelector<HTMLButtonElement>('.about-tarnwey-copy button')!;

describe('About in a browser', () => {
  it('shows the browser preview with its note and copies both versions', () => {
    render(<Harness />);
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('浏览器预览');
    expect(document.querySelector('.about-tarnwey-note')).not.toBeNull();
    expect(versionReport({ state: { kind: 'preview' }, retry: () => {} }, '1.4.0')).toBe('Tarnwey: 浏览器预览\nOpenCode: 1.4.0');
    expect(copyButton().disabled).toBe(false);
  });

  it('uses the English state texts in English but keeps the two product names', async () => {
    await i18n.changeLanguage('en');
    expect(versionReport({ state: { kind: 'unavailable' }, retry: () => {} }, 'v1.4.0')).toBe(
      'Tarnwey: Version unavailable\nOpenCode: Unavailable',
    );
  });

  it.each([
    ['1.4.0', '1.4.0'],
    ['2.0.0-beta.1+build.5', '2.0.0-beta.1+build.5'],
    ['v1.4.0', '暂不可用'],
    ['1.4', '暂不可用'],
    [null, '暂不可用'],
  ])('shows the engine version %s as %s', (given, shown) => {
    expect(engineVersionText(given)).toBe(shown);
  });
});

describe('About in the desktop', () => {
  it('reads the version, with a spinner and no copy text while reading', async () => {
    const desktop = desktopWithPendingReads();
    render(<Harness />);
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('读取版本…');
    expect(document.querySelector('.about-tarnwey-entry .spin')).not.toBeNull();
    expect(copyButton().disabled).toBe(true);

    await act(async () => desktop.pending[0]!(desktopInfoAnswer({ version: '0.1.35' })));
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('0.1.35');
    expect(document.querySelector('.about-tarnwey-note')).toBeNull();
    expect(copyButton().disabled).toBe(false);
  });

  it('offers a retry when the version has two numbers, and reads again', async () => {
    const desktop = desktopWithPendingReads();
    render(<Harness />);
    await act(async () => desktop.pending[0]!(desktopInfoAnswer({ version: '0.1' })));
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('版本不可用');
    fireEvent.click(screen.getByRole('button', { name: '重新读取' }));
    await flush();
    expect(desktop.invoke).toHaveBeenCalledTimes(2);
    expect(document.querySelector('.about-tarnwey-entry .spin')).not.toBeNull();
    await act(async () => desktop.pending[1]!(desktopInfoAnswer({ version: '0.1.36' })));
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('0.1.36');
  });

  it('drops an answer that a newer read has replaced', async () => {
    const desktop = desktopWithPendingReads();
    function Reader() {
      const { state, retry } = useDesktopVersion();
      return (
        <button type="button" onClick={retry}>
          {desktopVersionText(state)}
        </button>
      );
    }
    render(<Reader />);
    fireEvent.click(screen.getByRole('button'));
    await flush();
    await act(async () => desktop.pending[1]!(desktopInfoAnswer({ version: '0.2.0' })));
    await act(async () => desktop.pending[0]!(desktopInfoAnswer({ version: '9.9.9' })));
    expect(screen.getByRole('button').textContent).toBe('0.2.0');
  });

  it('reads a failed desktop_info call as unavailable', async () => {
    setBridgeForTests(fakeBridge({}).bridge);
    render(<Harness />);
    await flush();
    expect(document.querySelector('.sidebar-version')!.textContent).toBe('版本不可用');
    expect(document.querySelector('.about-tarnwey-unavailable')!.textContent).toContain('暂时无法读取桌面版本，请重试。');
  });
});
