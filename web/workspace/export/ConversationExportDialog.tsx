// The export dialog: the format, the file name, what the file leaves out, and the download.
import { FileJson, FileText } from 'lucide-react';
import { useState } from 'react';

import { useClock } from '../../shell/clock';
import { t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import type { ConversationItem } from '../records/conversation-items';
import { useLiveMessages } from '../../shell/live/use-live-messages';
import { EXPORT_MIME_TYPES, type ExportFormat, LIMITATION_TEXTS, buildConversationExport, exportFileName, exportText } from './conversation-export';

export const OBJECT_URL_LIFETIME_MS = 30_000;

export interface ConversationExportDialogProps {
  item: ConversationItem;
  close: () => void;
}

/** Starts the browser's download of the text; the object URL is revoked 30 seconds later. */
export function downloadText(text: string, fileName: string, mime: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mime }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
  }
}

export function ConversationExportDialog({ item, close }: ConversationExportDialogProps) {
  // Built once, with the time the dialog opened and the messages as streamed by then.
  const clock = useClock();
  const live = useLiveMessages();
  const [opened] = useState(() => {
    try {
      const streamed = item.localTask ? { ...item, localTask: live.task(item.localTask) } : item;
      return buildConversationExport(streamed, new Date(clock.now()).toISOString());
    } catch {
      return null;
    }
  });
  const [format, setFormat] = useState<ExportFormat>('markdown');
  const [status, setStatus] = useState<'idle' | 'started' | 'failed'>(opened ? 'idle' : 'failed');
  const fileName = opened ? exportFileName(opened.conversation.title, format, opened.exportedAt) : '';

  const download = () => {
    if (!opened) return;
    try {
      downloadText(exportText(opened, format), fileName, EXPORT_MIME_TYPES[format]);
      setStatus('started');
    } catch {
      setStatus('failed');
    }
  };

  return (
    <Modal title={t('导出会话')} subtitle={item.title} close={close} className="conversation-export-modal">
      <p className="muted">{t('保存这段会话的可见记录，不会发送到其他服务。')}</p>
      <label className="field">
        <span>{t('导出格式')}</span>
        <select
          value={format}
          onChange={(event) => {
            setFormat(event.target.value === 'json' ? 'json' : 'markdown');
            setStatus(opened ? 'idle' : 'failed');
          }}
        >
          <option value="markdown">Markdown (.md)</option>
          <option value="json">JSON (.json)</option>
        </select>
      </label>
      <p className="conversation-export-file">
        {format === 'json' ? <FileJson size={15} aria-hidden /> : <FileText size={15} aria-hidden />}
        <span>{fileName}</span>
      </p>
      {opened ? (
        <ul className="conversation-export-notes">
          {opened.limitations.map((limitation) => (
            <li key={limitation}>{t(LIMITATION_TEXTS[limitation])}</li>
          ))}
        </ul>
      ) : null}
      {status === 'started' ? <p role="status">{t('已发起下载，请检查下载位置。')}</p> : null}
      {status === 'failed' ? <p role="alert">{t('无法发起导出，请重试。')}</p> : null}
      <div className="modal-actions">
        <button className="button" type="button" onClick={close}>
          {t('关闭')}
        </button>
        <button type="button" className="button primary" disabled={!opened} onClick={download}>
          {t('下载导出文件')}
        </button>
      </div>
    </Modal>
  );
}
