// The changes of one project and the diff of the selected file, each request aborted when the view
// asks anew or goes away.
import { useEffect, useState } from 'react';

import { t } from '../../shell/messages';
import type { DiffArea, ProjectChanges, ProjectDiff } from './change-rules';
import { readChanges, readDiff } from './project-requests';

export function useProjectChanges(projectID: string, reload: number, limit: number) {
  const [changes, setChanges] = useState<ProjectChanges | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  useEffect(() => {
    const controller = new AbortController();
    setLoading(true);
    setError('');
    readChanges(projectID, limit, controller.signal).then(
      (answer) => {
        setChanges(answer);
        setLoading(false);
      },
      () => {
        if (controller.signal.aborted) return;
        setError(t('读取项目改动失败，请重试。'));
        setLoading(false);
      },
    );
    return () => controller.abort();
  }, [limit, projectID, reload]);
  return { changes, loading, error };
}

export function useProjectDiff(projectID: string, path: string | null, area: DiffArea, ready: boolean, reload: number, limit: number) {
  const [diff, setDiff] = useState<ProjectDiff | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  useEffect(() => {
    setDiff(null);
    setError('');
    if (!path || !ready) return undefined;
    const controller = new AbortController();
    setLoading(true);
    readDiff(projectID, path, area, limit, controller.signal).then(
      (answer) => {
        setDiff(answer);
        setLoading(false);
      },
      () => {
        if (controller.signal.aborted) return;
        setError(t('读取差异失败，请刷新后重试。'));
        setLoading(false);
      },
    );
    return () => controller.abort();
  }, [area, limit, path, projectID, ready, reload]);
  return { diff, loading, error };
}
