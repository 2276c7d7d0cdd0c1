import { act, fireEvent, render, screen } from '@testing-library/react';

import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import { i18n } from '../shell/messages';
import type { NativeBridge } from '../shell/native-bridge';
import { nativeUpdater, release, snapshot } from './test-support/update-fixtures';
import type { UpdateSnapshot } from './update-records';
import { UpdateProvider } from './UpdateProvider';
import { UpdateSettings } from './UpdateSettings';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});

afterEach(async () => {
  vi.useRealTimers();
  resetBridgeForTests();
  await i18n.changeLanguage('zh-CN');
});

const flush = (milliseconds = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(milliseconds);
});

const dialog = () => document.querySelector('dialog');
const panel = () => document.querySelector('.desktop-update-progress');
const alerts = () => screen.queryAllByRole('alert').map((alert) => alert.textContent);

function mount(beforeCheck = vi.fn()) {
  render(
    <UpdateProvider>
      <p>workspace</p>
      <UpdateSettings beforeCheck={beforeCheck} />
    </UpdateProvider>,
  );
  return { beforeCheck };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('outside the desktop', () => {
  it('invokes no native command and renders no card, dialog or panel', async () => {
    const invoke = vi.fn();
    setBridgeForTests({ desktop: false, invoke } as unknown as NativeBridge);
    mount();
    await flush(60_000);
    expect(screen.getByText('workspace')).toBeTruthy();
    expect(document.querySelector('.desktop-update-settings')).toBeNull();
    expect(dialog()).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('reading the snapshot', () => {
  it('polls every 15 s while idle and every 700 ms while a step runs, one read at a time', async () => {
    const read = deferred<UpdateSnapshot>();
    const updater = nativeUpdater(snapshot({ phase: 'downloading', revision: 2 }), {
      desktop_update_snapshot: () => (updater.count('desktop_update_snapshot') === 1 ? read.promise : updater.native.current),
    });
    mount();
    await flush(10_000);
    expect(updater.count('desktop_update_snapshot')).toBe(1);
    read.resolve(updater.native.current);
    await flush();
    // The phase changed: a read at once; then 700 ms after each read while downloading.
    expect(updater.count('desktop_update_snapshot')).toBe(2);
    await flush(700);
    expect(updater.count('desktop_update_snapshot')).toBe(3);
    updater.native.current = snapshot({ phase: 'idle', revision: 3 });
    await flush(700);
    const afterIdle = updater.count('desktop_update_snapshot');
    await flush(14_999);
    expect(updater.count('desktop_update_snapshot')).toBe(afterIdle);
    await flush(1);
    expect(updater.count('desktop_update_snapshot')).toBe(afterIdle + 1);
  });

  it('applies snapshots in revision order: a lower one changes nothing, an equal one is applied', async () => {
    const updater = nativeUpdater(snapshot({ revision: 5, skippedVersion: '0.1.9' }));
    mount();
    await flush();
    expect(screen.getByText('已跳过 0.1.9；手动检查仍可更新。')).toBeTruthy();
    updater.native.current = snapshot({ revision: 4, phase: 'available', release, skippedVersion: '0.1.8' });
    await flush(15_000);
    expect(screen.getByText('已跳过 0.1.9；手动检查仍可更新。')).toBeTruthy();
    expect(dialog()).toBeNull();
    updater.native.current = snapshot({ revision: 5, skippedVersion: '0.1.7' });
    await flush(15_000);
    expect(screen.getByText('已跳过 0.1.7；手动检查仍可更新。')).toBeTruthy();
  });

  it('shows an unreadable state on the card until a snapshot is accepted again', async () => {
    const updater = nativeUpdater(snapshot(), {
      desktop_update_snapshot: () => {
        throw 'update_busy';
      },
    });
    mount();
    await flush();
    expect(screen.getByText('暂时无法读取更新状态，请重试。')).toBeTruthy();
    expect(updater.count('desktop_update_snapshot')).toBe(1);
    await flush(15_000);
    expect(updater.count('desktop_update_snapshot')).toBe(2);
  });

  it.each([
    ['idle', true],
    ['disabled', false],
  ] as const)('promises automatic checks on the card only where updates run (phase %s)', async (phase, promised) => {
    nativeUpdater(snapshot({ phase }));
    mount();
    await flush();
    expect(screen.queryByText('启动时及每 6 小时自动检查官网版本。') !== null).toBe(promised);
  });

  it('opens the dialog on the first snapshot after a failed install with that code\'s text', async () => {
    nativeUpdater(snapshot({ error: 'update_install_incomplete' }));
    mount();
    await flush();
    expect(dialog()).not.toBeNull();
    expect(alerts()).toEqual(['上次更新未完成，当前仍在使用原版本。可以重新检查并安装更新。']);
  });
});

describe('an offered release', () => {
  it('opens the dialog once; closing it skips the version and later polls do not reopen it', async () => {
    const updater = nativeUpdater(snapshot({ phase: 'available', release }), {
      skip_desktop_update: () => updater.change({ skippedVersion: release.version }),
    });
    mount();
    await flush();
    expect(screen.getByRole('heading', { name: 'Tarnwey 有新版本' })).toBeTruthy();
    expect(screen.getByText('当前 0.1.35 → 新版本 0.2.0')).toBeTruthy();
    expect(screen.getByText('新增更新对话框。')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    await flush();
    expect(updater.count('skip_desktop_update')).toBe(1);
    expect(dialog()).toBeNull();
    await flush(45_000);
    expect(dialog()).toBeNull();
  });

  it('keeps the dialog open with the error when the skip answers one', async () => {
    const updater = nativeUpdater(snapshot({ phase: 'available', release }), {
      skip_desktop_update: () => updater.change({ error: 'update_save_failed' }),
    });
    mount();
    await flush();
    fireEvent.keyDown(document, { key: 'Escape' });
    await flush();
    expect(dialog()).not.toBeNull();
    expect(alerts()).toEqual(['更新偏好未能保存，请重试。']);
  });

  it('downloads, installs and shows the progress panel in place of the dialog', async () => {
    const updater = nativeUpdater(snapshot({ phase: 'available', release }), {
      download_desktop_update: () => updater.change({ phase: 'ready', downloadedBytes: 1024, totalBytes: 1024 }),
      install_desktop_update: () => updater.change({ phase: 'preparing' }),
    });
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '下载并安装' }));
    await flush();
    expect(updater.count('install_desktop_update')).toBe(1);
    expect(dialog()).toBeNull();
    expect(panel()?.textContent).toContain('正在确认任务状态…');
    expect(panel()?.querySelector('button')).toBeNull();
    updater.change({ phase: 'backing_up', backup: { files: 3, totalFiles: 10, bytes: 512, totalBytes: 0 } });
    await flush(700);
    expect(panel()?.textContent).toContain('已备份 3 / 10 个文件');
    expect(panel()?.querySelector('progress')?.getAttribute('max')).toBe('1');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(panel()).not.toBeNull();
  });

  it('reopens the dialog with the blockers and "重试安装" when the install finds pending work', async () => {
    const blockers = { tasks: 2, queues: 0, workflows: 1, remoteTasks: 1, brainTasks: 2, transfers: 0, operations: 1, modelChecks: 0 };
    const updater = nativeUpdater(snapshot({ phase: 'ready', release, revision: 7 }), {
      install_desktop_update: () => updater.change({ phase: 'preparing' }),
    });
    mount();
    await flush();
    act(() => screen.getByRole('button', { name: '查看 0.2.0 更新' }).click());
    fireEvent.click(screen.getByRole('button', { name: '重试安装' }));
    await flush();
    expect(panel()).not.toBeNull();
    // A stale answer from before the install request changes nothing.
    updater.native.current = snapshot({ phase: 'ready', release, revision: 7, error: 'update_busy' });
    await flush(700);
    expect(dialog()).toBeNull();
    updater.native.current = snapshot({ phase: 'ready', release, revision: 10, error: 'update_tasks_pending', blockers });
    await flush(700);
    expect(panel()).toBeNull();
    expect(alerts()).toEqual(['还有工作尚未结束，请处理后再安装。已下载的更新会暂时保留。']);
    expect([...document.querySelectorAll('.desktop-update-blockers li')].map((row) => row.textContent)).toEqual([
      '2 个执行或待处理任务',
      '1 个未结束的工作流',
      '3 个未结束的跨机任务或回执',
      '还有传输、请求或模型连接测试正在进行。',
    ]);
    expect(screen.getByRole('button', { name: '重试安装' })).toBeTruthy();
  });
});

describe('downloads', () => {
  it.each([
    ['update_cancelled', false],
    ['update_download_failed', true],
    ['update_signature_invalid', true],
  ])('one that ends with %s reopens a closed dialog: %j', async (error, reopens) => {
    const download = deferred<UpdateSnapshot>();
    const updater = nativeUpdater(snapshot({ phase: 'available', release }), {
      download_desktop_update: () => download.promise,
    });
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '下载并安装' }));
    updater.change({ phase: 'downloading', downloadedBytes: 512, totalBytes: 1024 });
    await flush(700);
    expect(screen.getByText('50%')).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: '更新下载进度' }).getAttribute('value')).toBe('50');
    fireEvent.click(screen.getByRole('button', { name: '后台下载' }));
    expect(dialog()).toBeNull();
    download.resolve(updater.change({ phase: 'available', error }));
    await flush();
    expect(dialog() !== null).toBe(reopens);
    expect(updater.count('install_desktop_update')).toBe(0);
  });

  it('one that succeeds after the dialog was hidden still goes on to the install and its panel', async () => {
    const download = deferred<UpdateSnapshot>();
    const updater = nativeUpdater(snapshot({ phase: 'available', release }), {
      download_desktop_update: () => {
        updater.change({ phase: 'downloading' });
        return download.promise;
      },
      install_desktop_update: () => updater.change({ phase: 'preparing' }),
    });
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '下载并安装' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '后台下载' }));
    expect(dialog()).toBeNull();
    download.resolve(updater.change({ phase: 'ready', downloadedBytes: 1024, totalBytes: 1024 }));
    await flush();
    expect(updater.count('install_desktop_update')).toBe(1);
    expect(panel()).not.toBeNull();
    expect(dialog()).toBeNull();
  });

  it('shows the bytes and an indeterminate bar without a total, and a failed cancel in its own words', async () => {
    const updater = nativeUpdater(snapshot({ phase: 'downloading', release, downloadedBytes: 3 * 1024 * 1024 }), {
      cancel_desktop_update: () => {
        throw 'update_busy';
      },
    });
    mount();
    await flush();
    act(() => screen.getByRole('button', { name: '查看 0.2.0 更新' }).click());
    expect(screen.getAllByText('3.0 MB')).toHaveLength(2);
    expect(screen.getByRole('progressbar').hasAttribute('value')).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: '取消下载' }));
    await flush();
    expect(alerts()).toEqual(['取消下载未完成，请重试。']);
    expect(updater.count('cancel_desktop_update')).toBe(1);
  });
});

describe('user actions', () => {
  it('show a rejection in the generic words, whatever the code, and read the snapshot again', async () => {
    const updater = nativeUpdater(snapshot(), {
      check_desktop_update: () => {
        throw 'update_disabled';
      },
    });
    const { beforeCheck } = mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '检查更新' }));
    expect(beforeCheck).toHaveBeenCalled();
    await flush();
    expect(alerts()).toEqual(['更新未完成，请稍后重试。']);
    // The display copy of the check is gone: the snapshot was read again.
    expect(screen.queryByText('正在检查官网版本…')).toBeNull();
    expect(updater.count('check_desktop_update')).toBe(1);
  });

  it('shows the check under way and its answer, and lets a cancel through while a download waits', async () => {
    const check = deferred<UpdateSnapshot>();
    const download = deferred<UpdateSnapshot>();
    const updater = nativeUpdater(snapshot(), {
      check_desktop_update: () => {
        updater.change({ phase: 'checking' });
        return check.promise;
      },
      download_desktop_update: () => {
        updater.change({ phase: 'downloading' });
        return download.promise;
      },
      cancel_desktop_update: () => updater.change({ phase: 'available', error: 'update_cancelled' }),
    });
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '检查更新' }));
    await flush();
    expect(screen.getByText('正在检查官网版本…')).toBeTruthy();
    expect((screen.getAllByRole('button', { name: '检查更新' })[0] as HTMLButtonElement).disabled).toBe(true);
    check.resolve(updater.change({ phase: 'available', release, lastCheckedAt: Date.parse('2026-12-13T08:00:00Z') }));
    await flush();
    expect(screen.getByText(/^上次检查：/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '下载并安装' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: '取消下载' }));
    await flush();
    expect(updater.count('cancel_desktop_update')).toBe(1);
    download.resolve(updater.native.current);
    await flush();
    expect(alerts()).toEqual(['下载已取消。']);
    expect(updater.count('check_desktop_update')).toBe(1);
  });
});

describe('in English', () => {
  it('shows the dialog, the progress of a download and the card in English', async () => {
    await i18n.changeLanguage('en');
    nativeUpdater(snapshot({ phase: 'downloading', release: { ...release, notes: 'New dialog.' }, downloadedBytes: 512, totalBytes: 1024, skippedVersion: '0.1.9' }));
    mount();
    await flush();
    act(() => screen.getByRole('button', { name: 'View 0.2.0 update' }).click());
    expect(screen.getByRole('heading', { name: 'A new Tarnwey version is available' })).toBeTruthy();
    expect(screen.getByText('Current 0.1.35 → New 0.2.0')).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: 'Update download progress' })).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/[\u3400-\u9fff]/);
  });
});
