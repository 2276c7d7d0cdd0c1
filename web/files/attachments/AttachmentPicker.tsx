// The chooser of a message's or a task's attachments: the list with its upload states, the file
// chooser, and in the composer also paste and drag and drop over the conversation.
import { FileText, LoaderCircle, Paperclip, RotateCcw, X } from 'lucide-react';
import { type ReactNode, useCallback, useEffect, useId, useRef, useState } from 'react';

import { formatFileSize } from '../../records/file-size';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t, translateServiceText } from '../../shell/messages';
import type { AttachmentPickerProps } from '../../workspace/mounts/mount-props';
import { FilePreviewButton } from '../file-preview/FilePreviewButton';
import { attachmentBatchError, limitsText } from './batch-rules';
import { DropCatcher } from './DropCatcher';
import { useComposerDrop } from './use-composer-drop';
import { type AttachmentItem, uploadAttachment, uploadPath } from './upload';
import { FileName, visibleName } from '../../shell/file-name';
import '../files.css';

type Items = AttachmentItem[];

function statusText(item: AttachmentItem): string {
  if (item.removing) return t('正在移除');
  if (item.state === 'complete') return t('已备妥');
  if (item.state === 'failed') return t('上传失败');
  if (item.state === 'preparing') return t('准备上传');
  const percent = item.file.size > 0 ? Math.max(1, Math.round(((item.receivedBytes ?? 0) / item.file.size) * 100)) : 1;
  return t('上传 {{value1}}%', { value1: percent });
}

function pickerState(items: readonly AttachmentItem[]): 'failed' | 'uploading' | 'ready' {
  if (items.some((item) => item.state === 'failed')) return 'failed';
  if (items.some((item) => item.state === 'preparing' || item.state === 'uploading')) return 'uploading';
  return 'ready';
}

const hasBytes = (item: AttachmentItem) => typeof Blob !== 'undefined' && item.file instanceof Blob;

// Constant elements: React skips an element it has already drawn, so the composer's keystrokes,
// which redraw the picker around the composer, leave the icon be.
const ATTACH_ICONS = { composer: <Paperclip size={15} aria-hidden />, list: <Paperclip size={14} aria-hidden /> };

export function AttachmentPicker(props: AttachmentPickerProps) {
  const { disabled = false, unavailableReason, label = t('添加附件'), composer = false } = props;
  const files = props.files as Items;
  const [error, setError] = useState('');
  const [announcement, setAnnouncement] = useState('');
  const inputRef = useRef<HTMLInputElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const usageId = useId();
  const limitsId = useId();

  // Several changes in a row build on each other: the picker's own copy moves at once.
  const current = useRef<Items>(files);
  current.current = files;
  const onChange = useRef(props.onChange);
  onChange.current = props.onChange;
  const change = useCallback((update: (items: Items) => Items) => {
    current.current = update(current.current);
    onChange.current((list) => update(list as Items));
  }, []);
  const patch = useCallback(
    (id: string, part: Partial<AttachmentItem>) => change((items) => items.map((item) => (item.id === id ? { ...item, ...part } : item))),
    [change],
  );

  // A bare count moves the progress bar only: counts are folded into one change per frame, so a
  // large file does not re-render the composer (and save its draft) once per 32 KiB chunk. Any
  // other change first applies the count it follows.
  const pendingCount = useRef<{ id: string; receivedBytes: number; frame: number } | null>(null);
  const flushCount = useCallback(() => {
    const pending = pendingCount.current;
    if (!pending) return;
    pendingCount.current = null;
    cancelAnimationFrame(pending.frame);
    patch(pending.id, { receivedBytes: pending.receivedBytes });
  }, [patch]);
  const report = useCallback(
    (id: string, part: Partial<AttachmentItem>) => {
      const onlyCount = Object.keys(part).length === 1 && part.receivedBytes !== undefined && typeof requestAnimationFrame === 'function';
      if (!onlyCount) {
        flushCount();
        patch(id, part);
        return;
      }
      const pending = pendingCount.current;
      if (pending?.id === id) {
        pending.receivedBytes = part.receivedBytes as number;
        return;
      }
      flushCount();
      pendingCount.current = { id, receivedBytes: part.receivedBytes as number, frame: requestAnimationFrame(flushCount) };
    },
    [flushCount, patch],
  );
  useEffect(() => () => flushCount(), [flushCount]);

  const queue = useRef<string[]>([]);
  const running = useRef(new Set<string>());
  const draining = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const drain = useCallback(async () => {
    if (draining.current) return;
    draining.current = true;
    try {
      while (mounted.current && queue.current.length > 0) {
        const id = queue.current.shift() as string;
        const item = current.current.find((entry) => entry.id === id);
        if (!item || running.current.has(id)) continue;
        running.current.add(id);
        patch(id, { state: 'preparing', error: undefined });
        try {
          await uploadAttachment(item, (part) => report(id, part));
        } catch (failure) {
          flushCount();
          patch(id, { state: 'failed', error: (failure instanceof Error && failure.message) || t('上传失败，请重试。') });
        } finally {
          running.current.delete(id);
        }
      }
    } finally {
      draining.current = false;
    }
  }, [flushCount, patch, report]);

  const enqueue = useCallback(
    (id: string) => {
      if (running.current.has(id)) return;
      patch(id, { state: 'preparing', error: undefined });
      if (!queue.current.includes(id)) queue.current.push(id);
      void drain();
    },
    [drain, patch],
  );

  const refusal = unavailableReason || (disabled ? t('当前无法添加附件，请稍后再试。') : '');
  const refuse = useCallback(() => setError(refusal), [refusal]);
  const add = useCallback(
    (chosen: File[]) => {
      if (chosen.length === 0) return;
      if (refusal) {
        refuse();
        return;
      }
      const batchError = attachmentBatchError(
        current.current.map((item) => item.file),
        chosen,
      );
      if (batchError) {
        setError(batchError);
        return;
      }
      setError('');
      const added: Items = chosen.map((file) => ({ id: crypto.randomUUID(), file, state: 'preparing', receivedBytes: 0 }));
      change((items) => [...items, ...added]);
      setAnnouncement(t('已添加 {{count}} 个附件', { count: added.length }));
      added.forEach((item) => enqueue(item.id));
    },
    [change, enqueue, refusal, refuse],
  );

  const remove = async (item: AttachmentItem) => {
    if (item.removing) return;
    patch(item.id, { removing: true });
    try {
      if (item.descriptor) await apiRequest(apiPath('/task-files/uploads', item.id, 'discard'), {});
      change((items) => items.filter((entry) => entry.id !== item.id));
      setError('');
      setAnnouncement(t('已移除附件 {{name}}', { name: item.file.name }));
    } catch (failure) {
      patch(item.id, { removing: false });
      setError((failure instanceof Error && failure.message) || t('文件未能移除。'));
    }
  };

  const { dragging, folderRefused, catcher } = useComposerDrop({ enabled: composer, rootRef, blocked: Boolean(refusal), add, refuse });
  useEffect(() => {
    if (folderRefused) setError(t('暂不支持拖入文件夹，请选择其中的文件。'));
  }, [folderRefused]);

  // A paste that carries files adds them instead of pasting their names as text.
  useEffect(() => {
    if (!composer) return undefined;
    const form = rootRef.current?.closest('form');
    if (!form) return undefined;
    const onPaste = (event: ClipboardEvent) => {
      const pasted = Array.from(event.clipboardData?.files ?? []);
      if (pasted.length === 0) return;
      event.preventDefault();
      add(pasted);
    };
    form.addEventListener('paste', onPaste);
    return () => form.removeEventListener('paste', onPaste);
  }, [add, composer]);

  const state = pickerState(files);
  const totalBytes = files.reduce((sum, item) => sum + item.file.size, 0);
  const usage =
    files.length > 0
      ? t('已选 {{count}} / {{limit}} 个文件 · 合计 {{size}} / {{total}}', {
          count: files.length,
          limit: 5,
          size: formatFileSize(totalBytes),
          total: formatFileSize(1_048_576_000),
        })
      : '';
  const limits = limitsText();
  const title = unavailableReason || (composer ? `${label} · ${t('也可粘贴或拖入文件')}\n${limits}` : undefined);

  const attachButton = (
    <button
      type="button"
      className={composer ? `composer-tool composer-attach${files.length > 0 ? ' has-files' : ''}` : 'file-action'}
      data-state={state}
      aria-label={label}
      aria-describedby={`${usageId} ${limitsId}`}
      title={title}
      disabled={disabled || Boolean(unavailableReason)}
      onClick={() => inputRef.current?.click()}
    >
      {ATTACH_ICONS[composer ? 'composer' : 'list']}
      {composer ? files.length > 0 ? <span className="composer-file-count">{files.length}</span> : null : <span>{label}</span>}
    </button>
  );

  const list: ReactNode =
    files.length > 0 ? (
      <ul className={`task-file-list${composer ? ' composer-file-list' : ''}`} aria-label={t('已选文件')}>
        {files.map((item) => (
          <li key={item.id} className={`task-file-item is-${item.state}`}>
            <FileText size={14} aria-hidden />
            <div className="task-file-item-body">
              {item.state === 'complete' && item.descriptor ? (
                <FilePreviewButton file={item.descriptor as unknown as Record<string, unknown>} path={uploadPath(item.id)} />
              ) : (
                <strong className="task-file-name"><FileName name={item.file.name} /></strong>
              )}
              <small>
                {formatFileSize(item.file.size)} · {statusText(item)}
              </small>
              {item.error ? <small className="file-error">{translateServiceText(item.error)}</small> : null}
              {item.state === 'preparing' || item.state === 'uploading' ? (
                <progress
                  aria-label={t('上传 {{name}}', { name: visibleName(item.file.name) })}
                  max={item.file.size || 1}
                  value={item.receivedBytes ?? 0}
                />
              ) : null}
            </div>
            {item.state === 'failed' && hasBytes(item) ? (
              <button
                type="button"
                className="icon-button"
                aria-label={t('重试 {{value1}}', { value1: visibleName(item.file.name) })}
                disabled={disabled || item.removing}
                onClick={() => enqueue(item.id)}
              >
                <RotateCcw size={13} aria-hidden />
              </button>
            ) : null}
            <button
              type="button"
              className="icon-button"
              aria-label={t('移除 {{value1}}', { value1: visibleName(item.file.name) })}
              disabled={disabled || item.removing || item.state === 'preparing' || item.state === 'uploading'}
              onClick={() => void remove(item)}
            >
              {item.removing ? <LoaderCircle className="spin" size={13} aria-hidden /> : <X size={13} aria-hidden />}
            </button>
          </li>
        ))}
      </ul>
    ) : null;

  return (
    <div ref={rootRef} className={`attachment-picker${composer ? ' composer-picker' : ''}`}>
      <input
        ref={inputRef}
        type="file"
        multiple
        hidden
        onChange={(event) => {
          const chosen = Array.from(event.target.files ?? []);
          event.target.value = '';
          add(chosen);
        }}
      />
      {composer ? (
        <>
          <DropCatcher catcher={catcher} />
          {dragging ? (
            <div className="composer-drop-overlay" aria-hidden>
              <Paperclip size={22} />
              <strong>{t('松开以添加附件')}</strong>
              <span>{t('文件会附在这条消息中')}</span>
            </div>
          ) : null}
          {props.composerChips}
          {list}
          {props.renderComposerBody ? props.renderComposerBody(attachButton) : attachButton}
          <span id={usageId} className="visually-hidden">
            {usage}
          </span>
          <span id={limitsId} className="visually-hidden">
            {limits}
          </span>
          <span className="visually-hidden" role="status" aria-live="polite">
            {announcement}
          </span>
        </>
      ) : (
        <>
          <div className="task-file-actions">
            {attachButton}
            {props.children}
          </div>
          <p id={usageId} className="task-file-usage" aria-live="polite">
            {usage}
          </p>
          <p id={limitsId} className="task-file-limits">
            {limits}
          </p>
          {list}
        </>
      )}
      {error ? (
        <p className="file-error" role="alert">
          {translateServiceText(error)}
        </p>
      ) : null}
    </div>
  );
}
