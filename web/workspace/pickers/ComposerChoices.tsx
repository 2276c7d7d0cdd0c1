// The choices beside the send button of a new conversation: the model and its reasoning level.
import type { EngineStatus } from '../../records/bootstrap';
import type { ModelIssue } from './model-issue';
import { ModelPicker } from './ModelPicker';
import { ReasoningPicker } from './ReasoningPicker';

export interface ComposerChoicesProps {
  engine: EngineStatus;
  owner: boolean;
  busy: boolean;
  model: string;
  level: string | null;
  chooseModel: (modelID: string) => void;
  chooseLevel: (level: string | null) => void;
  setup: (issue: ModelIssue) => void;
  manage: (() => void) | undefined;
}

export function ComposerChoices({ engine, owner, busy, model, level, chooseModel, chooseLevel, setup, manage }: ComposerChoicesProps) {
  const engineModel = engine.models.find((candidate) => candidate.id === model);
  return (
    <>
      <ModelPicker
        models={engine.models}
        value={model}
        onChange={chooseModel}
        disabled={busy}
        engineReady={engine.ready}
        engineError={engine.error}
        owner={owner}
        onSetup={setup}
        {...(manage ? { onManage: manage } : {})}
      />
      <ReasoningPicker model={engineModel} value={level} onChange={chooseLevel} disabled={busy || !engine.ready} />
    </>
  );
}
