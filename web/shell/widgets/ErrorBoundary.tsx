// A render fault stays in the area where it happened: the area shows a way to draw itself again
// and the rest of the window goes on. Without a boundary React unmounts the whole root.
import { RotateCw } from 'lucide-react';
import { Component, type ComponentType, type FunctionComponent, type ReactNode } from 'react';

import { t } from '../messages';
import { useLanguage } from '../use-language';

export interface ErrorBoundaryProps {
  children?: ReactNode;
  /** What the area shows after a fault; `retry` draws the children again. Default: `AreaFault`. */
  fallback?: (retry: () => void) => ReactNode;
  /** A change of this value draws the children again by itself (new content may draw well). */
  resetKey?: unknown;
}

interface ErrorBoundaryState {
  failed: boolean;
  /** The `resetKey` the fault happened under. */
  failedKey: unknown;
}

export function AreaFault({ retry }: { retry: () => void }) {
  useLanguage();
  return (
    <div className="area-fault" role="alert">
      <button type="button" className="text-button" onClick={retry}>
        <RotateCw size={14} aria-hidden="true" /> {t('重新加载此区域')}
      </button>
    </div>
  );
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failed: false, failedKey: undefined };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: ErrorBoundaryProps, state: ErrorBoundaryState): Partial<ErrorBoundaryState> | null {
    if (!state.failed) return { failedKey: props.resetKey };
    return Object.is(props.resetKey, state.failedKey) ? null : { failed: false, failedKey: props.resetKey };
  }

  private readonly retry = (): void => this.setState({ failed: false });

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return this.props.fallback ? this.props.fallback(this.retry) : <AreaFault retry={this.retry} />;
  }
}

/** The component drawn inside a boundary of its own, with the same props. */
export function withErrorBoundary<P extends object>(Inner: ComponentType<P>): FunctionComponent<P> {
  function Guarded(props: P) {
    return (
      <ErrorBoundary>
        <Inner {...props} />
      </ErrorBoundary>
    );
  }
  Guarded.displayName = `Guarded(${Inner.displayName ?? Inner.name ?? 'Component'})`;
  return Guarded;
}
