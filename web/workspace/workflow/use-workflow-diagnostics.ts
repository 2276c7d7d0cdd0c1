// Why a workflow's steps are not moving, asked every five seconds while the page is shown. Only
// the newest answer counts, and only while it is for the workflow's current round and version.
import { useCallback, useEffect, useState } from 'react';

import type { Workflow, WorkflowDiagnostics } from '../../records/workflow';
import { isWorkflowFinished } from '../../records/workflow';
import { useClock } from '../../shell/clock';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { usePageVisible } from '../../shell/page-visibility';
import { currentRoundRequestID, diagnosticsMatch } from '../records/workflow-rules';

export const DIAGNOSTICS_POLL_MS = 5000;
export const DIAGNOSTICS_TIMEOUT_MS = 5000;

export interface DiagnosticsState {
  diagnostics: WorkflowDiagnostics | null;
  unavailable: boolean;
  refresh: () => void;
}

export function useWorkflowDiagnostics(workflow: Workflow): DiagnosticsState {
  const visible = usePageVisible();
  const [kept, setKept] = useState<WorkflowDiagnostics | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [counter, setCounter] = useState(0);
  const clock = useClock();
  const { id, version } = workflow;
  const round = currentRoundRequestID(workflow);
  const finished = isWorkflowFinished(workflow);

  useEffect(() => {
    if (!visible) return undefined;
    let controller: AbortController | null = null;
    let timer: unknown;
    let stopped = false;
    const fetchOnce = () => {
      controller?.abort();
      const own = new AbortController();
      controller = own;
      apiRequest<WorkflowDiagnostics>(apiPath`/workflows/${id}/diagnostics`, undefined, { timeoutMilliseconds: DIAGNOSTICS_TIMEOUT_MS, signal: own.signal })
        .then(
          (answer) => {
            if (own.signal.aborted) return;
            const current = answer && diagnosticsMatch(answer, { id, version, roundRequestID: round, requestID: round } as Workflow);
            if (current) {
              setKept(answer);
              setUnavailable(false);
            } else setUnavailable(true);
          },
          () => {
            if (!own.signal.aborted) setUnavailable(true);
          },
        )
        .finally(() => {
          if (stopped || own.signal.aborted || finished) return;
          timer = clock.setTimeout(fetchOnce, DIAGNOSTICS_POLL_MS);
        });
    };
    fetchOnce();
    return () => {
      stopped = true;
      controller?.abort();
      if (timer !== undefined) clock.clearTimeout(timer);
    };
  }, [id, round, version, finished, counter, visible, clock]);

  const refresh = useCallback(() => setCounter((count) => count + 1), []);
  const shown = kept && diagnosticsMatch(kept, workflow) ? kept : null;
  return { diagnostics: shown, unavailable, refresh };
}
