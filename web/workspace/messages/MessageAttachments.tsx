// The files sent with a request, drawn as a list of their own under the request's text: one row
// per file with its name (which opens the preview) and its size.
import { Paperclip } from 'lucide-react';

import type { AttachmentDescriptor } from '../../records/attachment';
import { formatFileSize } from '../../records/file-size';
import { t } from '../../shell/messages';
import { useWorkspaceMounts } from '../mounts/mounts';
import './message-attachments.css';

export function MessageAttachments({ files }: { files: readonly AttachmentDescriptor[] }) {
  const { FilePreviewButton } = useWorkspaceMounts();
  if (files.length === 0 || !FilePreviewButton) return null;
  return (
    <ul className="message-attachments" aria-label={t('附件清单')}>
      {files.map((file) => (
        <li key={file.id} className="message-attachment">
          <Paperclip size={12} aria-hidden="true" />
          <FilePreviewButton file={file} path={`/task-files/uploads/${encodeURIComponent(file.id)}`} />
          {typeof file.bytes === 'number' && Number.isFinite(file.bytes) ? <small>{formatFileSize(file.bytes)}</small> : null}
        </li>
      ))}
    </ul>
  );
}
