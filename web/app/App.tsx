import { useEffect, useState } from 'react';

import { isDesktop } from '../shell/bridge';
import { LiveMessagesProvider } from '../shell/live/use-live-messages';
import { lazyView, lazyViewPrefetch, ROWS_PAINTED_MARK, whenIdleAfterPaint } from '../shell/lazy-view';
import { usePageStyleApplied } from '../shell/page-style';
import { useLanguage } from '../shell/use-language';
import { useStartupConfirmation } from '../update/useStartupConfirmation';
import { WorkspaceMountsProvider } from '../workspace/mounts/mounts';
import { Workspace } from '../workspace/Workspace';
import { LoadingScreen } from './LoadingScreen';
import { subsystemMounts } from './subsystem-mounts';
import { useApplicationSnapshot } from './useApplicationSnapshot';
import { workspaceKey } from './workspace-key';

// Only a browser without a session draws the sign-in screen; the desktop never does.
const SignInScreen = lazyView(() => import('./SignInScreen').then((module) => module.SignInScreen));

export function App() {
  useLanguage();
  const { data, loading, error, link, signedOut, refresh, live } = useApplicationSnapshot();
  // Set once a sign-in succeeded: a snapshot that then fails to load is retried by a reload alone.
  const [signedIn, setSignedIn] = useState(false);
  // Nothing but the loading screen draws before the page's stylesheet applies.
  const styled = usePageStyleApplied();
  // An updated program counts as started well once its workspace is usable.
  useStartupConfirmation(Boolean(data && !signedOut && data.engine?.ready && link === 'open' && !error));
  // Once the first rows are on screen and the page is idle, the views it loads on demand are
  // fetched, so opening one later costs no visible wait.
  const showsWorkspace = Boolean(data) && !loading && styled;
  useEffect(() => {
    if (!showsWorkspace) return undefined;
    return whenIdleAfterPaint(
      () => performance.mark(ROWS_PAINTED_MARK),
      lazyViewPrefetch(),
    );
  }, [showsWorkspace]);
  const reload = () => {
    refresh().catch(() => undefined);
  };

  // The desktop never shows the sign-in screen: it signs in with its own token, and when that
  // fails it stays on the loading screen with the reason and a retry. A browser that signed in
  // likewise waits there for its first snapshot.
  const awaitingSnapshot = !data && (isDesktop || (signedIn && !signedOut));
  if (loading || awaitingSnapshot || !styled) return <LoadingScreen error={error} retry={reload} />;
  if (data) {
    return (
      <LiveMessagesProvider value={live}>
        <WorkspaceMountsProvider value={subsystemMounts}>
          <Workspace
            key={workspaceKey(data)}
            data={data}
            refresh={refresh}
            connected={link === 'open'}
            linkOpening={link === 'opening'}
            connectionError={error}
          />
        </WorkspaceMountsProvider>
      </LiveMessagesProvider>
    );
  }
  return (
    <SignInScreen
      onLogin={() => {
        setSignedIn(true);
        reload();
      }}
    />
  );
}
