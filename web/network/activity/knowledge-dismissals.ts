// The knowledge entries the user cleared, kept until the service stops reporting them, and the
// dismissal request whose late reply must not touch a later identity or a closed panel.
import { useEffect, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import type { NodeActivitySnapshot } from './node-activity-records';
import { keepReportedKeys, knowledgeKey, rememberDismissed } from './operations';

export const DISMISS_LIMIT_MS = 4_000;

export function requestKnowledgeDismissal(id: string): Promise<{ dismissed: boolean }> {
  return apiRequest<{ dismissed: boolean }>('/node-activity/knowledge/dismiss', { id }, { timeoutMilliseconds: DISMISS_LIMIT_MS });
}

export function useKnowledgeDismissals(
  identity: string,
  owner: boolean,
  snapshot: NodeActivitySnapshot | null,
  send: (id: string) => Promise<{ dismissed: boolean }> = requestKnowledgeDismissal,
) {
  const [keys, setKeys] = useState<readonly string[]>([]);
  const [failed, setFailed] = useState(false);
  const current = useRef({ identity, owner, mounted: true });
  current.current = { ...current.current, identity, owner };

  useEffect(() => {
    current.current.mounted = true;
    return () => {
      current.current.mounted = false;
    };
  }, []);

  useEffect(() => {
    setKeys([]);
    setFailed(false);
  }, [identity, owner]);

  useEffect(() => {
    setKeys((previous) => keepReportedKeys(previous, snapshot));
  }, [snapshot]);

  const dismiss = (id: string) => {
    const entry = snapshot?.knowledge.find((candidate) => candidate.id === id);
    if (!entry) return;
    const key = knowledgeKey(entry);
    const sentFor = identity;
    const stillOurs = () => current.current.mounted && current.current.identity === sentFor && current.current.owner;
    send(id).then(
      (reply) => {
        if (stillOurs() && reply?.dismissed === true) setKeys((previous) => rememberDismissed(previous, key));
      },
      () => {
        if (stillOurs()) setFailed(true);
      },
    );
  };

  return { keys, failed, clearFailure: () => setFailed(false), dismiss };
}
