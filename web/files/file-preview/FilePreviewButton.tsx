// A file's name (or an eye) that opens the file's preview until the preview closes.
import { Eye } from 'lucide-react';
import { useState } from 'react';

import { t } from '../../shell/messages';
import type { FilePreviewButtonProps } from '../../workspace/mounts/mount-props';
import { FileName, visibleName } from '../../shell/file-name';
import { FilePreviewDialog } from './lazy-file-preview-dialog';
import '../files.css';

export function FilePreviewButton({ file, path, iconOnly = false, source }: FilePreviewButtonProps) {
  const [open, setOpen] = useState(false);
  const name = typeof file.name === 'string' ? file.name : '';
  return (
    <>
      <button type="button" className="file-preview-button" aria-label={t('预览 {{name}}', { name: visibleName(name) })} title={visibleName(name)} onClick={() => setOpen(true)}>
        {iconOnly ? <Eye size={14} aria-hidden /> : <FileName name={name} />}
      </button>
      {open ? (
        <FilePreviewDialog file={file} path={path} source={source} close={() => setOpen(false)} />
      ) : null}
    </>
  );
}
