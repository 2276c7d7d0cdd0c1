// The one-line summary of a conversation's work: its label, tone and detail, with the file
// transfers folded in so that a settled conversation still says when files are moving or stuck.
import { t } from '../../shell/messages';
import { collectTransfers, type FileTransfer, isTransferMoving, type RouteFilesState } from './transfers';

export type ActivityTone = 'attention' | 'unavailable' | 'active' | 'waiting' | 'settled';

export interface ActivitySummaryRecord {
  label: string;
  detail: string;
  tone: ActivityTone;
  transfers: FileTransfer[];
  transferring: number;
  waiting: number;
  failures: number;
}

export interface SummaryInput {
  label: string;
  tone: ActivityTone;
  files: readonly RouteFilesState[];
  attentionCount: number;
  executionCount: number;
}

export function summarizeActivity({ label, tone, files, attentionCount, executionCount }: SummaryInput): ActivitySummaryRecord {
  const transfers = collectTransfers(files);
  const fresh = transfers.filter((transfer) => transfer.fresh);
  const failures = fresh.filter((transfer) => transfer.state === 'failed').length;
  const transferring = fresh.filter(isTransferMoving).length;
  const waiting = fresh.filter((transfer) => transfer.state === 'waiting').length;
  const stale = files.some((state) => Boolean(state.error) || (state.value != null && !state.fresh));
  const loading = files.some((state) => state.value == null && state.loading);

  const detail = [
    attentionCount > 0 ? t('{{count}} 项待处理', { count: attentionCount }) : '',
    failures > 0 ? t('{{count}} 项传输失败', { count: failures }) : '',
    transferring > 0 ? t('{{count}} 项传输', { count: transferring }) : '',
    waiting > 0 ? t('{{count}} 项等待传输', { count: waiting }) : '',
    executionCount > 1 ? t('{{count}} 项执行', { count: executionCount }) : '',
    stale ? t('文件状态待更新') : loading ? t('正在读取文件状态') : '',
  ]
    .filter(Boolean)
    .join(' · ');

  let finalTone: ActivityTone;
  if (attentionCount > 0 || failures > 0 || tone === 'attention') finalTone = 'attention';
  else if (stale || tone === 'unavailable') finalTone = 'unavailable';
  else if (transferring > 0) finalTone = 'active';
  else if (waiting > 0) finalTone = tone === 'active' ? 'active' : 'waiting';
  else if (loading && tone === 'settled') finalTone = 'waiting';
  else finalTone = tone;

  let finalLabel = label;
  if (tone === 'settled' && (failures > 0 || transferring > 0 || waiting > 0 || stale || loading)) {
    if (failures > 0) finalLabel = t('文件传输需要处理');
    else if (transferring > 0) finalLabel = t('正在传输文件');
    else if (waiting > 0) finalLabel = t('等待传输');
    else finalLabel = t('文件状态待更新');
  }
  return { label: finalLabel, detail, tone: finalTone, transfers, transferring, waiting, failures };
}
