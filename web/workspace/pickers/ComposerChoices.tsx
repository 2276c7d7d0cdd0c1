// The choices beside the send button. A new conversation whose work stays here picks its folder,
// model and reasoning level and opens the conversation settings; a continuing conversation picks
// only the model and level of its next message, and only where the user owns the execution.
import { SlidersHorizontal } from 'lucide-react';

import type { EngineStatus } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import type { ModelIssue } from './model-issue';
import { ModelPicker } from './ModelPicker';
import { ReasoningPicker } from './ReasoningPicker';

export interface ModelChoicesProps {
  engine: EngineStatus;
  owner: boolean;
  model: string;
  level: string | null;
  disabled: boolean;
  chooseModel: (modelID: string) => void;
  chooseLevel: (level: string | null) => void;
  setup: (issue: ModelIssue) => void;
  manage: (() => void) | undefined;
}

export function ModelChoices({ engine, owner, model, level, disabled, chooseModel, chooseLevel, setup, manage }: ModelChoicesProps) {
  const engineModel = engine.models.find((candidate) => candidate.id === model);
  return (
    <>
      <ModelPicker
        models={engine.models}
        value={model}
        onChange={chooseModel}
        disabled={disabled}
        engineReady={engine.ready}
        engineError={engine.error}
        owner={owner}
        onSetup={setup}
        {...(manage ? { onManage: manage } : {})}
      />
      <ReasoningPicker model={engineModel} value={level} onChange={chooseLevel} disabled={disabled || !engine.ready} />
    </>
  );
}

const ADD_FOLDER = '\u0000add-folder';

export interface FolderChoiceProps {
  projects: readonly { id: string; name: string }[];
  value: string;
  owner: boolean;
  disabled: boolean;
  choose: (projectID: string) => void;
  addFolder: () => void;
}

function FolderChoice({ projects, value, owner, disabled, choose, addFolder }: FolderChoiceProps) {
  return (
    <label className="composer-select">
      <select
        aria-label={t('工作文件夹')}
        value={projects.some((project) => project.id === value) ? value : ''}
        disabled={disabled}
        onChange={(event) => {
          if (event.target.value === ADD_FOLDER) addFolder();
          else choose(event.target.value);
        }}
      >
        <option value="">{t('工作文件夹')}</option>
        {projects.map((project) => (
          <option key={project.id} value={project.id}>
            {project.name}
          </option>
        ))}
        {owner ? <option value={ADD_FOLDER}>{t('添加文件夹…')}</option> : null}
      </select>
    </label>
  );
}

export interface NewConversationChoicesProps {
  /** The folder and model choices apply: the work stays on this device. */
  staysHere: boolean;
  folder: Omit<FolderChoiceProps, 'disabled' | 'owner'>;
  models: Omit<ModelChoicesProps, 'disabled'>;
  busy: boolean;
  settingsOpen: boolean;
  openSettings: () => void;
}

export function NewConversationChoices({ staysHere, folder, models, busy, settingsOpen, openSettings }: NewConversationChoicesProps) {
  return (
    <>
      {staysHere ? (
        <>
          <FolderChoice {...folder} owner={models.owner} disabled={busy} />
          <ModelChoices {...models} disabled={busy} />
        </>
      ) : null}
      <button
        type="button"
        className={`composer-options composer-labeled${settingsOpen ? ' active' : ''}`}
        aria-label={t('会话设置')}
        title={t('会话设置')}
        disabled={busy}
        onClick={openSettings}
      >
        <SlidersHorizontal size={14} aria-hidden />
        <span>{t('设置')}</span>
      </button>
    </>
  );
}
