// Reads the part of a document that the dialog shows. A superseded read is disowned; a task file's
// read is also aborted, a project file's is left to finish so its activity entry completes.
import { useEffect, useState } from 'react';

import { apiRequest, officeErrorText } from '../../shell/api';
import { localFileActivity } from '../local-file-activity';
import type { DocumentPage } from './document-page';
import { failureCode, isProjectFilePath } from './preview-rules';

const DOCUMENT_LIMIT_MILLISECONDS = 35_000;

export interface PartRequest {
  path: string;
  name: string;
  page: number;
  sheet: number;
  offset: number;
  reload: number;
  enabled: boolean;
  /** Called as each part starts loading: a failed action's error belongs to the part it failed on. */
  clearActionError: () => void;
}

export function documentQuery(page: number, sheet: number, offset: number): string {
  return `?${new URLSearchParams({ page: String(page), sheet: String(sheet), offset: String(offset) })}`;
}

export function useDocumentPart({ path, name, page, sheet, offset, reload, enabled, clearActionError }: PartRequest) {
  const [part, setPart] = useState<DocumentPage | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState('');

  useEffect(() => {
    if (!enabled) return undefined;
    let current = true;
    const project = isProjectFilePath(path);
    const controller = project ? null : new AbortController();
    setLoading(true);
    clearActionError();
    setLoadError('');
    setPart(null);
    const read = () =>
      apiRequest<DocumentPage>(`${path}/document${documentQuery(page, sheet, offset)}`, undefined, {
        timeoutMilliseconds: DOCUMENT_LIMIT_MILLISECONDS,
        ...(controller ? { signal: controller.signal } : {}),
      });
    (project ? localFileActivity.run('file-read', name, read) : read()).then(
      (answer) => {
        if (!current) return;
        setPart(answer);
        setLoading(false);
      },
      (error: unknown) => {
        if (!current) return;
        setLoadError(officeErrorText(failureCode(error)));
        setLoading(false);
      },
    );
    return () => {
      current = false;
      controller?.abort();
    };
  }, [clearActionError, enabled, name, offset, page, path, reload, sheet]);

  return { part, loading, loadError };
}
