// The desktop update snapshot as the page reads it, and the small rules the provider, the dialog
// and the settings card share.
import { t } from '../shell/messages';
import { ownValue } from '../shell/own-key';

export type UpdatePhase =
  | 'disabled'
  | 'idle'
  | 'checking'
  | 'available'
  | 'downloading'
  | 'ready'
  | 'preparing'
  | 'stopping'
  | 'backing_up'
  | 'installing'
  | 'error'
  | (string & {});

export interface UpdateRelease {
  version: string;
  notes: string;
  publishedAt: string | null;
}

export interface UpdateBlockers {
  tasks: number;
  queues: number;
  workflows: number;
  remoteTasks: number;
  brainTasks: number;
  transfers: number;
  operations: number;
  modelChecks: number;
}

export interface BackupProgress {
  files: number;
  totalFiles: number;
  bytes: number;
  totalBytes: number;
}

export interface UpdateSnapshot {
  phase: UpdatePhase;
  currentVersion: string;
  release: UpdateRelease | null;
  skippedVersion: string | null;
  lastCheckedAt: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
  error: string | null;
  blockers: UpdateBlockers | null;
  revision: number;
  backup: BackupProgress | null;
}

const INSTALL_PHASES: readonly string[] = ['preparing', 'stopping', 'backing_up', 'installing'];

export function isInstallPhase(phase: string | null | undefined): boolean {
  return phase != null && INSTALL_PHASES.includes(phase);
}

export function isUpdateBusy(phase: string | null | undefined): boolean {
  return phase === 'checking' || phase === 'downloading' || isInstallPhase(phase);
}

export function hasNewRelease(snapshot: UpdateSnapshot | null | undefined): snapshot is UpdateSnapshot & { release: UpdateRelease } {
  return snapshot?.phase === 'available' && snapshot.release != null && snapshot.skippedVersion !== snapshot.release.version;
}

export function downloadPercent(snapshot: Pick<UpdateSnapshot, 'downloadedBytes' | 'totalBytes'>): number | null {
  const { downloadedBytes, totalBytes } = snapshot;
  if (totalBytes == null || totalBytes <= 0) return null;
  return Math.min(100, Math.max(0, Math.floor((downloadedBytes / totalBytes) * 100)));
}

export function formatMegabytes(bytes: number): string {
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}

/** Shown for a rejected update action, whatever the native side rejected with. */
export const UPDATE_FAILED_TEXT = '更新未完成，请稍后重试。';
export const CANCEL_FAILED_TEXT = '取消下载未完成，请重试。';
export const UPDATE_STATUS_UNREADABLE_TEXT = '暂时无法读取更新状态，请重试。';

const errorTexts: Readonly<Record<string, string>> = Object.freeze({
  update_check_failed: '暂时无法检查更新，请检查网络后重试。',
  update_manifest_invalid: '官网更新信息暂不可用，请稍后重试。',
  update_download_failed: '更新下载未完成，请检查网络或磁盘空间后重试。',
  update_signature_invalid: '更新文件未通过安全校验，请重新下载。',
  update_save_failed: '更新偏好未能保存，请重试。',
  update_busy: '更新操作正在进行，请稍候。',
  update_tasks_pending: '还有工作尚未结束，请处理后再安装。已下载的更新会暂时保留。',
  update_service_unavailable: '暂时无法确认任务状态，请稍后重试安装。',
  update_shutdown_failed: '尚未确认后台服务完全退出，更新未安装。请重启 Tarnwey 后重试。',
  update_backup_failed: '应用数据备份未完成，更新未安装。请检查磁盘空间后重试。',
  update_install_failed: '安装程序未能启动，已保留原版本。请重试更新。',
  update_install_incomplete: '上次更新未完成，当前仍在使用原版本。可以重新检查并安装更新。',
  update_cancelled: '下载已取消。',
  update_disabled: '当前运行环境不支持应用内更新。',
});

export function updateErrorText(code: string | null | undefined): string {
  if (!code) return '';
  return t(ownValue(errorTexts, code) ?? UPDATE_FAILED_TEXT);
}

function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0;
}

/** The native answer when it has the shape of a snapshot; anything else counts as a failed read. */
export function readUpdateSnapshot(value: unknown): UpdateSnapshot {
  const record = value as Partial<UpdateSnapshot> | null;
  if (typeof record !== 'object' || record === null || typeof record.phase !== 'string' || !isCount(record.revision)) {
    throw new Error('unreadable update snapshot');
  }
  return record as UpdateSnapshot;
}
