// The first-run quick start: connect a model, then register a first work folder. It shows for the
// owner until both are done or the user dismisses it on this device.
import type { EngineStatus } from '../../../records/bootstrap';

export interface OnboardingState {
  visible: boolean;
  /** The engine lists a model. */
  modelReady: boolean;
  /** A work folder is registered. */
  workspaceReady: boolean;
  engineReady: boolean;
  engineError: boolean;
  completedSteps: number;
  totalSteps: 2;
  /** The step to do next: 1 without a model, 2 with a model but no folder. */
  activeStep: 1 | 2 | null;
}

export function onboardingState(input: {
  owner: boolean;
  dismissed: boolean;
  engine: Pick<EngineStatus, 'ready' | 'error' | 'models'>;
  projectCount: number;
}): OnboardingState {
  const modelReady = input.engine.models.length > 0;
  const workspaceReady = input.projectCount > 0;
  return {
    visible: input.owner && !input.dismissed && !(modelReady && workspaceReady),
    modelReady,
    workspaceReady,
    engineReady: input.engine.ready,
    engineError: Boolean(input.engine.error),
    completedSteps: Number(modelReady) + Number(workspaceReady),
    totalSteps: 2,
    activeStep: !modelReady ? 1 : !workspaceReady ? 2 : null,
  };
}

/** The stored flag ("1" means dismissed); a storage that cannot be read counts as not dismissed. */
export function readDismissal(storage: Storage | null, key: string): boolean {
  try {
    return storage?.getItem(key) === '1';
  } catch {
    return false;
  }
}

/** Stores the flag; a storage that refuses it is ignored, the service keeps its own copy. */
export function storeDismissal(storage: Storage | null, key: string): void {
  try {
    storage?.setItem(key, '1');
  } catch {
    // Kept for this page's life only.
  }
}
