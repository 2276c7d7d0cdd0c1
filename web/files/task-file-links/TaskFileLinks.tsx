// The files of one task route: results and inputs with their transfer states, preview, the
// desktop's open actions, saving, retrieval of files kept on another device, publishing new results
// and retrying failed transfers.
import { useEffect, useRef, useState } from 'react';

import type { TaskFile, TransferRoute } from '../../records/task-files';
import { apiRequest } from '../../shell/api';
import { t, translateServiceText } from '../../shell/messages';
import type { AttachmentEntry } from '../../workspace/drafts/draft-model';
import type { TaskFileLinksProps } from '../../workspace/mounts/mount-props';
import { AttachmentPicker } from '../attachments/AttachmentPicker';
import { attachmentsReady } from '../../records/attachment-rules';
import { FilePreviewButton } from '../file-preview/FilePreviewButton';
import { FilePreviewDialog } from '../file-preview/lazy-file-preview-dialog';
import { refreshTaskFileRoute, requestTaskFileFetch, taskFileRoutePath, taskFileTransfers, useTaskFileRoute } from '../task-file-transfers';
import { FileDetails } from './file-details';
import { actionFailure, runFileAction, taskFilePath } from './task-file-actions';
import { type TaskFileAction, TaskFileRow } from './TaskFileRow';
import { FileName, visibleName } from '../../shell/file-name';
import './task-file-links.css';
import '../files.css';

const sameName = (id: string) => id;

interface Waiting {
  fileID: string;
  retrieving: boolean;
}

// Each route has a list of its own: what was picked, saved, opened or asked for on one route, and
// an action still running for it, never reaches another.
export function TaskFileLinks(props: TaskFileLinksProps) {
  return <RouteFileLinks key={`${props.scope}:${props.taskID}`} {...props} />;
}

function RouteFileLinks(props: TaskFileLinksProps) {
  const { scope, taskID, resultsOnly = false, inputsOnly = false, nodeName = sameName, enabled = true, lazy = false, manifest = [] } = props;
  const route: TransferRoute = { scope, taskID };
  const [wanted, setWanted] = useState(false);
  const snapshot = useTaskFileRoute(scope, taskID, lazy ? undefined : props.revision, enabled && (!lazy || wanted));
  const value = snapshot.value;
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [saved, setSaved] = useState<ReadonlyMap<string, string>>(new Map());
  const [opened, setOpened] = useState<TaskFile | null>(null);
  const [waiting, setWaiting] = useState<Waiting | null>(null);
  const waitingRef = useRef<Waiting | null>(null);
  waitingRef.current = waiting;
  const [picked, setPicked] = useState<AttachmentEntry[]>([]);

  const retrieve = (file: TaskFile) => {
    const epoch = taskFileTransfers.epoch();
    setWaiting({ fileID: file.id, retrieving: true });
    requestTaskFileFetch(route, file.id).catch((failure: unknown) => {
      if (taskFileTransfers.epoch() !== epoch || waitingRef.current?.fileID !== file.id) return;
      setError(actionFailure(failure, '文件取回未确认，请重试。'));
      setWaiting(null);
    });
  };

  useEffect(() => {
    if (!waiting || !snapshot.fresh || !value) return;
    const file = [...value.results, ...value.inputs].find((entry) => entry.id === waiting.fileID);
    if (file?.state === 'complete') {
      setOpened(file);
      setWaiting(null);
    } else if (file?.sourceNodeID && (file.state === 'remote' || file.state === 'failed')) {
      if (!waiting.retrieving) retrieve(file);
    } else if (!file || file.state === 'failed') {
      setError(file?.error ? translateServiceText(file.error) : t('文件当前不可用，请稍后重试。'));
      setWaiting(null);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- looked at when the snapshot changes
  }, [snapshot]);

  const run = async (work: () => Promise<void>, fallback: string) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError('');
    try {
      await work();
    } catch (failure) {
      setError(actionFailure(failure, fallback));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const action = (kind: TaskFileAction, file: TaskFile) =>
    void run(async () => {
      setNotice('');
      const outcome = await runFileAction(route, file.id, file.name, kind);
      if (outcome?.notice) setNotice(outcome.notice);
      if (outcome?.saved) setSaved((all) => new Map(all).set(file.id, outcome.saved as string));
    }, kind === 'save' ? '文件保存失败。' : '文件操作失败，请重试。');

  const publish = () =>
    void run(async () => {
      const attachmentIDs = picked.map((entry) => entry.id);
      await apiRequest(taskFileRoutePath(route, 'results'), { attachmentIDs });
      setPicked([]);
      refreshTaskFileRoute(route);
    }, '成果发布未确认，重试会保留原文件。');

  const retryTransfers = () =>
    void run(async () => {
      await apiRequest(taskFileRoutePath(route, 'retry'), {}, { timeoutMilliseconds: 15_000 });
      refreshTaskFileRoute(route);
    }, '传输未能重试。');

  const ready = (file: TaskFile) => Boolean(value?.canSave) && file.state === 'complete';
  const source = (file: TaskFile) => (file.sourceNodeID ? nodeName(file.sourceNodeID) : undefined);

  const row = (file: TaskFile) => (
    <TaskFileRow key={file.id} file={file} ready={ready(file)} busy={busy} action={action}>
      {ready(file) ? (
        <FilePreviewButton file={file as unknown as Record<string, unknown>} path={taskFilePath(route, file.id)} source={source(file)} />
      ) : file.sourceNodeID && (file.state === 'remote' || file.state === 'failed') ? (
        <button
          type="button"
          className="file-preview-button"
          aria-label={t('取回并预览 {{name}}', { name: visibleName(file.name) })}
          disabled={busy || waiting !== null}
          onClick={() => {
            setError('');
            retrieve(file);
          }}
        >
          <FileName name={file.name} />
        </button>
      ) : (
        <FileName name={file.name} className="task-file-name" />
      )}
      <FileDetails file={file} nodeName={nodeName} saved={saved.get(file.id)} />
    </TaskFileRow>
  );

  const results = value?.results ?? [];
  const inputs = value?.inputs ?? [];
  const shown = [...(inputsOnly ? [] : results), ...(resultsOnly ? [] : inputs)];
  const canRetryShown = Boolean(value?.canRetry) && shown.some((file) => (file.deliveries ?? []).some((delivery) => delivery.state === 'failed' || delivery.state === 'waiting'));
  const shownError = error || (snapshot.error ? translateServiceText(snapshot.error) : '');

  return (
    <section className="task-files-panel" aria-label={t('任务文件')}>
      {opened ? (
        <FilePreviewDialog file={opened as unknown as Record<string, unknown>} path={taskFilePath(route, opened.id)} source={source(opened)} close={() => setOpened(null)} />
      ) : null}
      <p className="file-saved" role="status">
        {notice}
      </p>
      {lazy && !value && manifest.length > 0 ? (
        <div className="task-file-manifest">
          {manifest.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="file-action"
              disabled={!enabled || busy || snapshot.loading}
              onClick={() => {
                setError('');
                setWaiting({ fileID: entry.id, retrieving: false });
                setWanted(true);
                refreshTaskFileRoute(route);
              }}
            >
              {t('查看文件 {{name}}', { name: visibleName(entry.name ?? entry.id) })}
            </button>
          ))}
        </div>
      ) : null}
      {!inputsOnly && results.length > 0 ? <ul className="task-file-results">{results.map(row)}</ul> : null}
      {!resultsOnly && inputs.length > 0 ? (
        <details className="task-file-inputs">
          <summary>
            {t('输入附件')} <span>{inputs.length}</span>
          </summary>
          <ul>{inputs.map(row)}</ul>
        </details>
      ) : null}
      {value?.canPublish && !resultsOnly && !inputsOnly ? (
        <details className="task-file-publish">
          <summary>{t('添加交付文件')}</summary>
          <AttachmentPicker files={picked} label={t('选择成果文件')} disabled={busy} onChange={(update) => setPicked((list) => update(list))}>
            {picked.length > 0 ? (
              <button type="button" className="file-action" disabled={busy || !attachmentsReady(picked)} onClick={publish}>
                {t('发布所选成果')}
              </button>
            ) : null}
          </AttachmentPicker>
        </details>
      ) : null}
      {canRetryShown ? (
        <button type="button" className="file-action" disabled={busy} onClick={retryTransfers}>
          {t('重试文件传输')}
        </button>
      ) : null}
      {shownError ? (
        <p className="file-error" role="alert">
          {shownError}
        </p>
      ) : null}
    </section>
  );
}
