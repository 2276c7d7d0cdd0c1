// The quick start's dismissal: kept in this browser under the workspace's onboarding key and with
// the service, so a dismissal on another browser of this device is learnt once the engine is up.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiRequest, DEFAULT_READ_TIMEOUT_MS } from '../../../shell/api';
import { WRITE_TIMEOUT_MS } from '../../requests/send-message';
import { readDismissal, storeDismissal } from './onboarding';

const ONBOARDING_PATH = '/model-settings/onboarding';

function browserStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export interface OnboardingInput {
  scopeKey: string;
  owner: boolean;
  engineReady: boolean;
  /** A reconnect gives a failed question another try. */
  connected: boolean;
  storage?: Storage | null;
}

export function useOnboarding({ scopeKey, owner, engineReady, connected, storage: given }: OnboardingInput) {
  const [storage] = useState(() => (given === undefined ? browserStorage() : given));
  const [flag, setFlag] = useState(() => ({ scope: scopeKey, dismissed: readDismissal(storage, scopeKey) }));
  // Another user or device reads its own flag, once.
  const current = flag.scope === scopeKey ? flag : { scope: scopeKey, dismissed: readDismissal(storage, scopeKey) };
  if (current !== flag) setFlag(current);

  // The scope whose question is asked or answered; cleared by a failure so that it is asked again.
  const asked = useRef<string | null>(null);
  useEffect(() => {
    if (!owner || !engineReady || current.dismissed || asked.current === scopeKey) return;
    const scope = scopeKey;
    asked.current = scope;
    apiRequest<{ dismissed?: unknown }>(ONBOARDING_PATH, undefined, { timeoutMilliseconds: DEFAULT_READ_TIMEOUT_MS }).then(
      (reply) => {
        if (reply?.dismissed !== true) return;
        storeDismissal(storage, scope);
        setFlag((value) => (value.scope === scope ? { scope, dismissed: true } : value));
      },
      () => {
        if (asked.current === scope) asked.current = null;
      },
    );
  }, [owner, engineReady, connected, current.dismissed, scopeKey, storage]);

  const dismiss = useCallback(() => {
    setFlag({ scope: scopeKey, dismissed: true });
    storeDismissal(storage, scopeKey);
    apiRequest(ONBOARDING_PATH, {}, { timeoutMilliseconds: WRITE_TIMEOUT_MS }).catch(() => undefined);
  }, [scopeKey, storage]);

  return { dismissed: current.dismissed, dismiss };
}
