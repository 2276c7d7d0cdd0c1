import { ErrorBoundary } from '../shell/widgets';
import { UpdateProvider } from '../update/UpdateProvider';
import { App } from './App';

// Everything the page draws. A render fault that no inner area catches still leaves a way back
// instead of a blank window.
export function PageRoot() {
  return (
    <ErrorBoundary>
      <UpdateProvider>
        <App />
      </UpdateProvider>
    </ErrorBoundary>
  );
}
