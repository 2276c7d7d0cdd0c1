// The workspace's alert and notice under the header. The workspace's own error wins over a load
// failure of the snapshot; the load failure offers "重试", which waits for its reload to settle.
import { LoaderCircle } from 'lucide-react';
import { useState } from 'react';

import { t, translateServiceText } from '../../shell/messages';

export interface WorkspaceAlertProps {
  error: string;
  connectionError: string;
  notice: string;
  clearError: () => void;
  refresh: () => Promise<unknown>;
}

interface AlertPlacement {
  /** The notice lies over the view instead of pushing it down (settings pages, which stay put). */
  floatingNotice?: boolean;
}

export function WorkspaceAlert({ error, connectionError, notice, clearError, refresh, floatingNotice = false }: WorkspaceAlertProps & AlertPlacement) {
  const [retrying, setRetrying] = useState(false);
  const retry = () => {
    setRetrying(true);
    void refresh()
      .catch(() => undefined)
      .finally(() => setRetrying(false));
  };
  return (
    <>
      {error || connectionError ? (
        <div className="workspace-alert" role="alert">
          <span data-testid={error ? undefined : 'live-error'}>{error || translateServiceText(connectionError)}</span>
          {error ? (
            <button type="button" aria-label={t('关闭错误')} onClick={clearError}>
              ×
            </button>
          ) : (
            <button type="button" disabled={retrying} onClick={retry}>
              {retrying ? <LoaderCircle className="spin" size={13} aria-hidden /> : null}
              {t('重试')}
            </button>
          )}
        </div>
      ) : null}
      {notice ? (
        <div className={`workspace-notice${floatingNotice ? ' is-floating' : ''}`} role="status">
          {notice}
        </div>
      ) : null}
    </>
  );
}
