// The update dialog: the state of the update, the offered release and the buttons that move it on.
import { ArrowDownToLine, CircleCheck, LoaderCircle, RotateCw } from 'lucide-react';

import { semverOrNull } from '../shell/bridge';
import { t } from '../shell/messages';
import { Button, Modal } from '../shell/widgets';
import {
  downloadPercent,
  formatMegabytes,
  isUpdateBusy,
  UPDATE_STATUS_UNREADABLE_TEXT,
  updateErrorText,
  type UpdateBlockers,
  type UpdateSnapshot,
} from './update-records';
import type { UpdateController } from './useUpdateController';

function StateLine({ snapshot, unavailable, errorText }: { snapshot: UpdateSnapshot | null; unavailable: boolean; errorText: string }) {
  const phase = snapshot?.phase;
  if ((!snapshot && !unavailable && !errorText) || phase === 'checking') {
    return (
      <p className="desktop-update-state">
        <LoaderCircle size={19} className="spin" aria-hidden="true" />
        {t('正在检查官网版本…')}
      </p>
    );
  }
  if (phase === 'disabled') return <p className="desktop-update-state">{t('当前运行环境不支持应用内更新。')}</p>;
  if (phase === 'idle' && !errorText) {
    const version = semverOrNull(snapshot?.currentVersion);
    return (
      <p className="desktop-update-state">
        <CircleCheck size={20} aria-hidden="true" />
        {version ? t('Tarnwey {{version}} 已是最新版本。', { version }) : t('已是最新版本。')}
      </p>
    );
  }
  return null;
}

function DownloadProgress({ snapshot }: { snapshot: UpdateSnapshot }) {
  const percent = downloadPercent(snapshot);
  return (
    <div className="desktop-update-download">
      <div>
        <span>{t('正在下载更新…')}</span>
        <span>{percent === null ? formatMegabytes(snapshot.downloadedBytes) : `${percent}%`}</span>
      </div>
      <progress aria-label={t('更新下载进度')} max={100} {...(percent === null ? {} : { value: percent })} />
      <small>
        {formatMegabytes(snapshot.downloadedBytes)}
        {snapshot.totalBytes ? ` / ${formatMegabytes(snapshot.totalBytes)}` : ''}
      </small>
    </div>
  );
}

function BlockerList({ blockers }: { blockers: UpdateBlockers }) {
  const rows: string[] = [];
  if (blockers.tasks > 0) rows.push(t('{{count}} 个执行或待处理任务', { count: blockers.tasks }));
  if (blockers.queues > 0) rows.push(t('{{count}} 个队列任务', { count: blockers.queues }));
  if (blockers.workflows > 0) rows.push(t('{{count}} 个未结束的工作流', { count: blockers.workflows }));
  const remote = blockers.remoteTasks + blockers.brainTasks;
  if (remote > 0) rows.push(t('{{count}} 个未结束的跨机任务或回执', { count: remote }));
  if (blockers.transfers + blockers.operations + blockers.modelChecks > 0) rows.push(t('还有传输、请求或模型连接测试正在进行。'));
  return (
    <ul className="desktop-update-blockers">
      {rows.map((row) => (
        <li key={row}>{row}</li>
      ))}
    </ul>
  );
}

function Actions({ controller }: { controller: UpdateController }) {
  const { snapshot, actionPending } = controller;
  const phase = snapshot?.phase;
  if (phase === 'downloading') {
    return (
      <div className="modal-actions desktop-update-actions">
        <Button onClick={controller.close}>{t('后台下载')}</Button>
        <Button onClick={controller.cancel}>{t('取消下载')}</Button>
      </div>
    );
  }
  const disabled = actionPending || isUpdateBusy(phase);
  return (
    <div className="modal-actions desktop-update-actions">
      {snapshot?.release ? (
        <>
          <Button onClick={controller.skip} disabled={disabled}>
            {t('跳过此版本')}
          </Button>
          {phase === 'ready' ? (
            <Button variant="primary" onClick={controller.retryInstall} disabled={disabled}>
              <RotateCw size={15} aria-hidden="true" />
              {t('重试安装')}
            </Button>
          ) : (
            <Button variant="primary" onClick={controller.downloadAndInstall} disabled={disabled}>
              <ArrowDownToLine size={15} aria-hidden="true" />
              {t('下载并安装')}
            </Button>
          )}
        </>
      ) : (
        <Button onClick={controller.check} disabled={disabled}>
          <RotateCw size={15} aria-hidden="true" />
          {t('检查更新')}
        </Button>
      )}
    </div>
  );
}

export function UpdateDialog({ controller }: { controller: UpdateController }) {
  const { snapshot, unavailable, actionError } = controller;
  const release = snapshot?.release ?? null;
  const errorText = actionError ? t(actionError) : updateErrorText(snapshot?.error);
  const subtitle = release && snapshot
    ? t('当前 {{current}} → 新版本 {{next}}', { current: snapshot.currentVersion, next: release.version })
    : undefined;
  return (
    <Modal title={release ? t('Tarnwey 有新版本') : t('软件更新')} {...(subtitle ? { subtitle } : {})} close={controller.close}>
      <div className="desktop-update" aria-live="polite">
        <StateLine snapshot={snapshot} unavailable={unavailable} errorText={errorText} />
        {release?.notes ? (
          <section className="desktop-update-notes">
            <h3>{t('更新内容')}</h3>
            <p>{release.notes}</p>
          </section>
        ) : null}
        {release && snapshot?.phase !== 'downloading' ? (
          <p className="desktop-update-note">{t('更新会保留你的任务、模型设置和配对设备。安装完成后将重新打开 Tarnwey。')}</p>
        ) : null}
        {snapshot?.phase === 'downloading' ? <DownloadProgress snapshot={snapshot} /> : null}
        {errorText ? (
          <p className="error" role="alert">
            {errorText}
          </p>
        ) : null}
        {unavailable ? (
          <p className="error" role="alert">
            {t(UPDATE_STATUS_UNREADABLE_TEXT)}
          </p>
        ) : null}
        {snapshot?.blockers ? <BlockerList blockers={snapshot.blockers} /> : null}
        <Actions controller={controller} />
      </div>
    </Modal>
  );
}
