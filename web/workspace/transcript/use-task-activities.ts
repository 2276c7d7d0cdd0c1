// The selected local task's activity records, read again whenever the task changes. A failed read
// leaves the list empty; the transcript works without it.
import { useEffect, useState } from 'react';

import type { TaskActivity } from '../../records/task';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';

const READ_LIMIT = { timeoutMilliseconds: 15_000 };

export function useTaskActivities(taskID: string | undefined, version: number | undefined): TaskActivity[] {
  const [loaded, setLoaded] = useState<{ taskID: string; activities: TaskActivity[] } | null>(null);
  useEffect(() => {
    setLoaded(null);
    if (!taskID) return undefined;
    let current = true;
    apiRequest<{ activities?: TaskActivity[] }>(apiPath`/tasks/${taskID}`, undefined, READ_LIMIT).then(
      (reply) => {
        if (current && Array.isArray(reply.activities)) setLoaded({ taskID, activities: reply.activities });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [taskID, version]);
  // A reply for another task is never shown.
  return loaded && loaded.taskID === taskID ? loaded.activities : [];
}
