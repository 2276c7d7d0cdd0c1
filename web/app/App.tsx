import { isDesktop } from '../shell/bridge';
import { useLanguage } from '../shell/use-language';
import { Workspace } from '../workspace/Workspace';
import { LoadingScreen } from './LoadingScreen';
import { SignInScreen } from './SignInScreen';
import { useApplicationSnapshot } from './useApplicationSnapshot';
import { workspaceKey } from './workspace-key';

export function App() {
  useLanguage();
  const { data, loading, error, connected, refresh } = useApplicationSnapshot();

  // The desktop never shows the sign-in screen: it signs in with its own token, and when that
  // fails it stays on the loading screen with the reason and a retry.
  if (loading || (!data && isDesktop)) return <LoadingScreen error={error} retry={() => void refresh()} />;
  if (data) {
    return (
      <Workspace
        key={workspaceKey(data)}
        data={data}
        refresh={refresh}
        connected={connected}
        connectionError={error}
      />
    );
  }
  return <SignInScreen onLogin={() => void refresh()} />;
}
