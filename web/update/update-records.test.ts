import { i18n } from '../shell/messages';
import { downloadPercent, formatMegabytes, hasNewRelease, isInstallPhase, isUpdateBusy, updateErrorText } from './update-records';
import { release, snapshot } from './test-support/update-fixtures';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

describe('downloadPercent and formatMegabytes', () => {
  it.each([
    [512, 1024, 50],
    [1023, 1024, 99],
    [2048, 1024, 100],
    [-5, 1024, 0],
    [512, null, null],
    [512, 0, null],
    [512, -1, null],
  ])('%j of %j is %j', (downloadedBytes, totalBytes, expected) => {
    expect(downloadPercent({ downloadedBytes, totalBytes })).toBe(expected);
  });

  it.each([
    [0, '0.0 MB'],
    [1024 * 1024, '1.0 MB'],
    [1.25 * 1024 * 1024, '1.3 MB'],
    [52_428_800, '50.0 MB'],
  ])('%j bytes show as %j', (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });
});

describe('phases', () => {
  it.each([
    ['idle', false, false],
    ['checking', false, true],
    ['downloading', false, true],
    ['available', false, false],
    ['ready', false, false],
    ['preparing', true, true],
    ['stopping', true, true],
    ['backing_up', true, true],
    ['installing', true, true],
  ])('%s: install %j, busy %j', (phase, install, busy) => {
    expect(isInstallPhase(phase)).toBe(install);
    expect(isUpdateBusy(phase)).toBe(busy);
  });

  it('counts a release as new only while it is offered and not skipped', () => {
    expect(hasNewRelease(snapshot({ phase: 'available', release }))).toBe(true);
    expect(hasNewRelease(snapshot({ phase: 'available', release, skippedVersion: '0.2.0' }))).toBe(false);
    expect(hasNewRelease(snapshot({ phase: 'ready', release }))).toBe(false);
    expect(hasNewRelease(snapshot({ phase: 'available' }))).toBe(false);
  });
});

describe('updateErrorText', () => {
  const table: [string, string, string][] = [
    ['update_check_failed', '暂时无法检查更新，请检查网络后重试。', 'Unable to check for updates. Check your connection and try again.'],
    ['update_manifest_invalid', '官网更新信息暂不可用，请稍后重试。', 'Official update information is unavailable. Please try again later.'],
    ['update_download_failed', '更新下载未完成，请检查网络或磁盘空间后重试。', 'The download did not finish. Check your connection or disk space and try again.'],
    ['update_signature_invalid', '更新文件未通过安全校验，请重新下载。', 'The update failed verification. Please download it again.'],
    ['update_save_failed', '更新偏好未能保存，请重试。', 'Update preferences could not be saved. Please try again.'],
    ['update_busy', '更新操作正在进行，请稍候。', 'An update operation is in progress. Please wait.'],
    ['update_tasks_pending', '还有工作尚未结束，请处理后再安装。已下载的更新会暂时保留。', 'Finish pending work before installing. The download is kept until Tarnwey closes.'],
    ['update_service_unavailable', '暂时无法确认任务状态，请稍后重试安装。', 'Unable to confirm task status. Try installing again later.'],
    ['update_shutdown_failed', '尚未确认后台服务完全退出，更新未安装。请重启 Tarnwey 后重试。', 'The background service has not fully exited. Restart Tarnwey before trying again.'],
    ['update_backup_failed', '应用数据备份未完成，更新未安装。请检查磁盘空间后重试。', 'The data backup did not finish. Check disk space before trying again.'],
    ['update_install_failed', '安装程序未能启动，已保留原版本。请重试更新。', 'The installer could not start. Your current version is retained. Please try again.'],
    ['update_install_incomplete', '上次更新未完成，当前仍在使用原版本。可以重新检查并安装更新。', 'The last update did not finish. Your current version is retained. You can check for updates and try again.'],
    ['update_cancelled', '下载已取消。', 'Download cancelled.'],
    ['update_disabled', '当前运行环境不支持应用内更新。', 'In-app updates are unavailable in this environment.'],
    ['update_backup_cleanup_failed', '更新未完成，请稍后重试。', 'The update did not finish. Please try again later.'],
    ['toString', '更新未完成，请稍后重试。', 'The update did not finish. Please try again later.'],
  ];

  it.each(table)('%s reads "%s" and "%s"', async (code, chinese, english) => {
    expect(updateErrorText(code)).toBe(chinese);
    await i18n.changeLanguage('en');
    expect(updateErrorText(code)).toBe(english);
  });

  it.each([null, undefined, ''])('%j gives no text', (code) => {
    expect(updateErrorText(code)).toBe('');
  });
});
