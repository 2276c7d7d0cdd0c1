// The start page's two panels: the recent work folders to run in, and the starter tasks.
import { Check, FolderOpen, FolderPlus, Sparkles } from 'lucide-react';

import { t } from '../../../shell/messages';
import type { ProjectRecord } from '../../mounts/mount-props';
import { shortDirectoryPath } from './blank-rules';
import { ConversationStarters } from './ConversationStarters';

/** The panel lists this many folders; the composer's folder choice holds them all. */
export const LAUNCHPAD_PROJECTS = 5;

export interface LaunchpadProps {
  owner: boolean;
  disabled: boolean;
  projects: readonly ProjectRecord[];
  /** The chosen folder, shown as active only while the work stays on this device. */
  activeProjectID: string | null;
  onSelectProject: (projectID: string) => void;
  onAddFolder: () => void;
  onChooseStarter: (text: string) => void;
}

const textOf = (value: unknown) => (typeof value === 'string' ? value : '');

export function Launchpad({ owner, disabled, projects, activeProjectID, onSelectProject, onAddFolder, onChooseStarter }: LaunchpadProps) {
  const shown = projects.slice(0, LAUNCHPAD_PROJECTS);
  return (
    <div className="mission-launchpad">
      <section className="mission-panel mission-projects" aria-labelledby="mission-projects-title">
        <header className="mission-panel-head">
          <FolderOpen size={14} aria-hidden="true" />
          <h3 id="mission-projects-title">{t('最近工作区')}</h3>
          {owner ? (
            <button type="button" className="text-button" onClick={onAddFolder}>
              {t('添加文件夹…')}
            </button>
          ) : null}
        </header>
        {shown.length > 0 ? (
          <ul className="mission-project-list">
            {shown.map((project) => {
              const id = textOf(project.id);
              const directory = textOf(project.directory);
              const active = id !== '' && id === activeProjectID;
              return (
                <li key={id}>
                  <button
                    type="button"
                    className={active ? 'mission-project is-active' : 'mission-project'}
                    aria-pressed={active}
                    title={directory}
                    onClick={() => onSelectProject(id)}
                  >
                    <span className="mission-project-copy">
                      <strong>{textOf(project.name)}</strong>
                      <small>{shortDirectoryPath(directory)}</small>
                    </span>
                    {active ? (
                      <span className="mission-project-check" title={t('当前使用')}>
                        <Check size={14} aria-label={t('当前使用')} />
                      </span>
                    ) : null}
                  </button>
                </li>
              );
            })}
          </ul>
        ) : owner ? (
          <button type="button" className="mission-project-empty" onClick={onAddFolder}>
            <FolderPlus size={14} aria-hidden="true" />
            {t('添加第一个工作文件夹')}
          </button>
        ) : (
          <p className="mission-project-none">{t('工作文件夹')}</p>
        )}
      </section>
      <section className="mission-panel mission-starters" aria-labelledby="mission-starters-title">
        <header className="mission-panel-head">
          <Sparkles size={14} aria-hidden="true" />
          <h3 id="mission-starters-title">{t('快捷任务')}</h3>
        </header>
        <ConversationStarters choose={onChooseStarter} disabled={disabled} compact />
      </section>
    </div>
  );
}
